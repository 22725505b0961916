#pragma once

// The service's base address for this run: the build setting until start-up
// applies --server (a stand-in service, another deployment). The session's
// REST client and the legal pages are built on it.

#include <QUrl>

namespace hvt {

const QUrl &serverBaseUrl();
void setServerBaseUrl(const QUrl &url);

} // namespace hvt
