/*
 * Builds the addresses of the service's pages, opens outside addresses and keeps the third-party
 * notices. openLegal() passes the result of legalUri() to openExternalUrl(), which checks it and
 * hands it to the opener if one is set, else to the desktop.
 */
#include "legal.h"

#include "app_main.h"
#include "l10n/catalogue.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrlQuery>

namespace hvt {

namespace {

UrlOpener &opener()
{
    static UrlOpener value;
    return value;
}

QList<LicenceEntry> &entries()
{
    static QList<LicenceEntry> list;
    return list;
}

} // namespace

QUrl legalUri(const QUrl &serverBase, const QString &key, const QString &localeName)
{
    // Trailing slashes go first so that exactly one joins base and key: a base ending in "/app//"
    // with the key "terms" and the locale "de" ends in "/app/terms?lang=en".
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
    return legalUri(launchOptions().serverBaseUrl, key, l10n::tr().localeName());
}

bool openLegal(const QString &key)
{
    return openExternalUrl(legalUri(key));
}

bool openExternalUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    // An empty std::function tests false, which leads on to the system's browser.
    if (const UrlOpener &open = opener())
        return open(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener value)
{
    opener() = std::move(value);
}

void registerLicenceNotices()
{
    // An unreadable file still adds an entry, with empty text, so a later call stops here and does
    // not try again.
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
