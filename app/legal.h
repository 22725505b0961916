#pragma once

// The service's legal and information pages in the user's browser, the one
// place that opens outside addresses, and the third-party notices registered at
// start-up for the licences page.

#include <QString>
#include <QUrl>

#include <functional>

namespace hvt {

// The server's base address, then "/" and the key ("terms", "privacy",
// "about"), with the one query parameter lang ("vi" for Vietnamese, else "en").
QUrl legalUri(const QString &key);
QUrl legalUri(const QUrl &serverBase, const QString &key, const QString &localeName);

// Opens legalUri(key) in the external browser.
bool openLegal(const QString &key);

// Opens an http or https address in the external browser; any other scheme is
// refused (false), as is a failure of the browser.
bool openExternalUrl(const QUrl &url);

// Tests play the browser: the opener sees every address that would be opened.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener); // empty: the system's browser

// The third-party notices page: one entry, registered once at start-up.
struct LicenceEntry {
    QString label;
    QString text;
};
void registerLicenceNotices();
const QList<LicenceEntry> &licenceEntries();

} // namespace hvt
