#include "window/app_main.h"

#include "auth/identity_client.h"
#include "auth/secret_store.h"
#include "build_config.h"
#include "kit/theme.h"
#include "l10n/locale_controller.h"
#include "legal/legal.h"
#include "location/find_phone.h"
#include "location/location_pages.h"
#include "location/tile_sources.h"
#include "media/ice_config.h"
#include "media/rtc_engine.h"
#include "net/server_address.h"
#include "updates/app_updates.h"
#include "window/app_pages.h"
#include "window/main_window.h"
#include "window/single_instance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>

#include <optional>

namespace hvt {

namespace {

std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

bool isLoopback(const QUrl &url)
{
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

LaunchOptions builtInOptions()
{
    LaunchOptions options;
    options.serverBaseUrl = QUrl(QString::fromUtf8(config::serverBaseUrl));
    options.identity = IdentitySettings::builtIn();
    return options;
}

LaunchOptions &currentOptions()
{
    static LaunchOptions options = builtInOptions();
    return options;
}

} // namespace

LaunchOptions parseLaunchOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    QCommandLineOption server(
        QStringLiteral("server"), QStringLiteral("Base address of the service."), QStringLiteral("url"));
    QCommandLineOption identity(QStringLiteral("identity"),
        QStringLiteral("Base address of the identity service and the OAuth endpoints."), QStringLiteral("url"));
    parser.addOption(server);
    parser.addOption(identity);
    parser.parse(arguments);

    LaunchOptions options = builtInOptions();
    std::optional<QUrl> serverUrl = parser.isSet(server) ? webAddress(parser.value(server)) : std::nullopt;
    if (serverUrl)
        options.serverBaseUrl = *serverUrl;
    if (const auto identityUrl = parser.isSet(identity) ? webAddress(parser.value(identity)) : std::nullopt)
        options.identity = IdentitySettings::under(*identityUrl);
    else if (serverUrl && isLoopback(*serverUrl))
        // A service on this computer is the stand-in: its identity endpoints live beside it.
        options.identity
            = IdentitySettings::under(QUrl(serverUrl->toString(QUrl::FullyEncoded) + QStringLiteral("/identity")));
    options.loopbackMedia = serverUrl && isLoopback(*serverUrl);
    if (serverUrl && isLoopback(*serverUrl))
        // The stand-in also serves the update manifest at the download host's path.
        options.updateManifestUrl = QUrl(serverUrl->toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash)
            + QStringLiteral("/tai-ve/kids/latest.json"));
    return options;
}

const LaunchOptions &launchOptions()
{
    return currentOptions();
}

void setLaunchOptions(const LaunchOptions &options)
{
    currentOptions() = options;
    setServerBaseUrl(options.serverBaseUrl);
    media::setLoopbackOnly(options.loopbackMedia);
    // Against the stand-in the demo calls use test patterns, so the run command
    // works on a computer without camera or microphone (HVT_MEDIA_DEVICES=devices
    // keeps the real ones).
    if (options.loopbackMedia && qgetenv("HVT_MEDIA_DEVICES") != "devices")
        media::setDeviceMode(media::DeviceMode::Test);
}

int appMain(const LaunchOptions &options)
{
    // A second copy shows the first one's window and leaves.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::otherNotified)
        return 0;

    setLaunchOptions(options);
    if (options.updateManifestUrl)
        AppUpdates::instance().setManifestUrl(*options.updateManifestUrl);
    registerLicenceNotices();
    // The pages one feature opens in another; they live as long as the application.
    const AppPages pages;
    setUpLocation();
    // Against the stand-in, the map's public tile sources are the stand-in's
    // own drawings: the run command asks no public tile server.
    if (options.loopbackMedia)
        serveBuiltInTilesFrom(options.serverBaseUrl.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash));

    // The identity client exists before the first frame; the saved sign-in
    // arrives a moment later (the splash shows until then).
    IdentityClient identity(options.identity, platformSecretStore());
    IdentityClient::setInstance(&identity);
    identity.initialize();

    // The first frame already speaks the saved language.
    LocaleController::instance()->load();
    ThemeController::instance().followSystem();

    int status = 0;
    {
        MainWindow window(identity, pages.home());
        QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainWindow::bringToFront);
        window.show();
        status = QApplication::exec();
    }
    IdentityClient::setInstance(nullptr);
    return status;
}

} // namespace hvt
