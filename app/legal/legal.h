#pragma once

// The service's legal and information pages in the user's browser, and the
// third-party notices registered at start-up for the licences page.

#include <QString>
#include <QUrl>

class QWidget;

namespace hvt {

// The server's base address, then "/" and the key ("terms", "privacy",
// "about"), with the one query parameter lang ("vi" for Vietnamese, else "en").
QUrl legalUri(const QString &key);
QUrl legalUri(const QUrl &serverBase, const QString &key, const QString &localeName);

// Opens legalUri(key) in the external browser; without one, a dialog over
// `context` offers to copy the address.
bool openLegal(QWidget *context, const QString &key);

// The third-party notices page: one entry, registered once at start-up. The
// notices are legal text and stay as written; their heading is in the
// language shown.
struct LicenceEntry {
    QString label;
    QString text;
};
void registerLicenceNotices();
QList<LicenceEntry> licenceEntries();

} // namespace hvt
