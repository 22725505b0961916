#include "app_main.h"

#include "main_window.h"

#include "build_config.h"

#include <QApplication>
#include <QCommandLineParser>

namespace hvt {

LaunchOptions parseLaunchOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    QCommandLineOption server(
        QStringLiteral("server"), QStringLiteral("Base address of the service."), QStringLiteral("url"));
    parser.addOption(server);
    parser.parse(arguments);

    LaunchOptions options;
    options.serverBaseUrl = QUrl(QString::fromUtf8(config::serverBaseUrl));
    if (parser.isSet(server)) {
        const QUrl url(parser.value(server));
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            options.serverBaseUrl = url;
    }
    return options;
}

int appMain(const LaunchOptions &options)
{
    MainWindow window(options);
    window.show();
    return QApplication::exec();
}

} // namespace hvt
