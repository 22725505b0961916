/*
 * Builds the addresses of the service's pages, opens them through openUrlOrOfferCopy() and keeps
 * the third-party notices. registerLicenceNotices() must run before licenceEntries() has anything
 * to return.
 */
#include "legal/legal.h"

#include "kit/external_url.h"
#include "l10n/catalogue.h"
#include "net/server_address.h"

#include "feature_tables.h"

#include <QFile>
#include <QUrlQuery>

namespace hvt {

namespace {

QStringList &notices()
{
    static QStringList list;
    return list;
}

} // namespace

QUrl legalUri(const QUrl &serverBase, const QString &key, const QString &localeName)
{
    QString base = serverBase.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The key is encoded to stay a single path segment: "a/b" would become "a%2Fb".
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
    // The list counts as filled even if the file could not be read, since an empty string is
    // appended then.
    if (!notices().isEmpty())
        return;
    QFile file(QStringLiteral(":/hvt/legal.md"));
    notices().append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
}

QList<LicenceEntry> licenceEntries()
{
    // Entries are built anew on each call, so the heading is in the language of that moment while
    // the stored text stays the same.
    QList<LicenceEntry> out;
    for (const QString &text : std::as_const(notices()))
        out.append({ feature_text::licences::notices(), text });
    return out;
}

} // namespace hvt
