#pragma once

// Which connections trust only the built-in root bundle. The decision is pure;
// pinning_io.h turns it into TLS settings.

#include <QByteArray>
#include <QDateTime>
#include <QUrl>

namespace hvt {

// The service's own registrable domain, fixed at build time.
QString serviceDomain();

// 1 January 2029, 00:00 UTC: from then on nothing is pinned.
const QDateTime &pinningExpires();

// The 13 root certificates in PEM form, each after a "# <common name>" line.
const QByteArray &pinnedRootBundle();

// The host, in any letter case, is the service's domain or lies below it, label by label.
bool isPinnedHost(const QString &host);

// An https or wss address on a pinned host, asked before pinningExpires.
bool shouldPin(const QUrl &url, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace hvt
