/*
 * Builds the QApplication first, since arguments() needs it, then returns appMain's result for the
 * parsed launch options as the exit code.
 */
#include "window/app_main.h"

#include "build_config.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(hvt::config::appName));
    QApplication::setApplicationVersion(QString::fromUtf8(hvt::config::appVersion));
    QApplication::setQuitOnLastWindowClosed(true);
    return hvt::appMain(hvt::parseLaunchOptions(QApplication::arguments()));
}
