#include "legal/legal.h"

#include "kit/external_url.h"
#include "l10n/catalogue.h"
#include "net/server_address.h"

#include <QFile>
#include <QUrlQuery>

namespace hvt {

namespace {

QList<LicenceEntry> &entries()
{
    static QList<LicenceEntry> list;
    return list;
}

} // namespace

QUrl legalUri(const QUrl &serverBase, const QString &key, const QString &localeName)
{
    QString base = serverBase.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(key)));
    QUrlQuery query;
    query.addQueryItem(
        QStringLiteral("lang"), localeName == QLatin1String("vi") ? QStringLiteral("vi") : QStringLiteral("en"));
    url.setQuery(query);
    return url;
}

QUrl legalUri(const QString &key)
{
    return legalUri(serverBaseUrl(), key, l10n::texts().localeName());
}

bool openLegal(QWidget *context, const QString &key)
{
    return openUrlOrOfferCopy(context, legalUri(key));
}

void registerLicenceNotices()
{
    if (!entries().isEmpty())
        return;
    QFile file(QStringLiteral(":/hvt/legal.md"));
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    entries().append({ QStringLiteral("Halvren Tavilo: third-party notices"), text });
}

const QList<LicenceEntry> &licenceEntries()
{
    return entries();
}

} // namespace hvt
