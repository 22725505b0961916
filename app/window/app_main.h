#pragma once

#include "auth/identity_settings.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace hvt {

struct LaunchOptions {
    QUrl serverBaseUrl; // the service to talk to; the build setting unless --server is given
    // The identity service and Google's OAuth endpoints: the build settings,
    // --identity URL, or, for a stand-in service on this computer, its "/identity".
    IdentitySettings identity;
    // The update manifest, when not the build setting (a stand-in service on this computer).
    std::optional<QUrl> updateManifestUrl;
    // Real-time sessions gather ICE candidates on 127.0.0.1 only (a stand-in service
    // on this computer): nothing of a session leaves the computer.
    bool loopbackMedia = false;
};

// Reads the command line (--server URL, --identity URL). Unknown arguments are left for Qt.
LaunchOptions parseLaunchOptions(const QStringList &arguments);

// The options of this run: the built-in values until appMain (or a test) sets them.
const LaunchOptions &launchOptions();
void setLaunchOptions(const LaunchOptions &options);

// The application's entry point, called by the shell once QApplication exists.
// Returns at once with 0 when another copy runs (it was asked to show its window).
int appMain(const LaunchOptions &options);

} // namespace hvt
