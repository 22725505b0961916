#pragma once

#include <QUrl>

namespace hvt {

struct LaunchOptions {
    QUrl serverBaseUrl; // the service to talk to; the build setting unless --server is given
};

// Reads the command line (--server URL). Unknown arguments are left for Qt.
LaunchOptions parseLaunchOptions(const QStringList &arguments);

// The application's entry point, called by the shell once QApplication exists.
int appMain(const LaunchOptions &options);

} // namespace hvt
