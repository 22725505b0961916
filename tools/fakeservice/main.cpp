// The stand-in service as a program, for the run command: a demo family on 127.0.0.1.
#include "child_network.h"
#include "fake_service.h"
#include "family.h"
#include "identity.h"
#include "live_channel.h"
#include "operations.h"
#include "ops_location.h"
#include "relay.h"
#include "simulation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <utility>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A person cuts (and mends) the network between the app and the children
    // while the service stays up: `kill -USR1` the stand-in.
    std::signal(SIGUSR1, [](int) { hvt::fake::setChildNetworkCut(!hvt::fake::childNetworkCut()); });
    QCoreApplication::setApplicationName(QStringLiteral("fakeservice"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks one)."),
        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    QCommandLineOption tokenOption(QStringLiteral("token"), QStringLiteral("The ID token to accept."),
        QStringLiteral("token"), QString::fromLatin1(hvt::fake::FakeService::demoToken));
    parser.addOption(tokenOption);
    QCommandLineOption quietOption(
        QStringLiteral("still"), QStringLiteral("The demo devices report nothing on their own."));
    parser.addOption(quietOption);
    // For benchmarks: a family of many devices, and a flood of status reports
    // that starts when the first parent connects.
    QCommandLineOption devicesOption(QStringLiteral("devices"),
        QStringLiteral("Number of devices in the family (the four demo devices, then generated ones)."),
        QStringLiteral("count"));
    parser.addOption(devicesOption);
    QCommandLineOption floodOption(QStringLiteral("flood"),
        QStringLiteral("Status reports per second to send, spread over the devices, once a parent connects."),
        QStringLiteral("per-second"));
    parser.addOption(floodOption);
    QCommandLineOption floodSecondsOption(QStringLiteral("flood-seconds"), QStringLiteral("How long the flood lasts."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    parser.addOption(floodSecondsOption);
    QCommandLineOption floodAfterOption(QStringLiteral("flood-after"),
        QStringLiteral("Seconds between the first parent's connection and the flood."), QStringLiteral("seconds"),
        QStringLiteral("5"));
    parser.addOption(floodAfterOption);
    QCommandLineOption largeOption(QStringLiteral("demo-large-mib"),
        QStringLiteral("Size in MiB of the demo child's large video (Movies/Holiday 2024.mp4)."), QStringLiteral("mib"),
        QStringLiteral("96"));
    parser.addOption(largeOption);
    QCommandLineOption shotsOption(QStringLiteral("demo-shots"),
        QStringLiteral("Screenshots on each day of the demo devices, spread over the whole day (0: one every capture "
                       "interval through the waking day)."),
        QStringLiteral("count"), QStringLiteral("0"));
    parser.addOption(shotsOption);
    // To watch the map fall back from one tile source to the next (or not storm
    // a source that is down): answer the tiles of one source, or of all, with a status.
    QCommandLineOption tileFailureOption(QStringLiteral("tile-failure"),
        QStringLiteral("Answer map tiles with this HTTP status instead of pictures."), QStringLiteral("status"));
    parser.addOption(tileFailureOption);
    QCommandLineOption tileSourceOption(QStringLiteral("tile-failure-source"),
        QStringLiteral("Only the tiles of this source fail: service, osm, esri, osmfr or esri-topo."),
        QStringLiteral("source"));
    parser.addOption(tileSourceOption);
    parser.process(app);

    const auto number = [&](const QCommandLineOption &option, int lowest) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < lowest) {
            QTextStream(stderr) << "fakeservice: --" << option.names().constFirst()
                                << " needs a whole number of at least " << lowest << "\n";
            std::exit(2);
        }
        return value;
    };

    hvt::fake::FakeService::Options options;
    options.token = parser.value(tokenOption);
    options.simulate = !parser.isSet(quietOption);
    hvt::fake::FakeService service(options);
    // The demo child's files include a large video, to see downloads run at speed.
    service.relay().setDemoLargeMiB(number(largeOption, 1));
    service.operations().demoShotsPerDay
        = std::min(number(shotsOption, 0), 9999); // a slot fits in four digits of its id
    if (parser.isSet(devicesOption))
        service.family().setDeviceCount(number(devicesOption, 0));
    // The run command opens on a family where a child has already asked for
    // something, and with the family of an aunt who lets the parent watch her
    // son's laptop (view only), whose daily limit is what he has used so far:
    // once his day has begun, today's time is used up.
    service.simulation().childAsks();
    service.family().addSharedFamily(QStringLiteral("fam-co-lan"), QStringLiteral("Cô Lan"), true);
    service.operations().seedInvitations();
    hvt::fake::DemoDevice &cousin = service.family().devices().last();
    cousin.policy.dailyLimitMin = std::max(15, cousin.today.total());
    hvt::fake::followRules(cousin, hvt::Instant(QDateTime::currentDateTimeUtc()));
    if (parser.isSet(floodOption)) {
        const int perSecond = number(floodOption, 1);
        const int seconds = number(floodSecondsOption, 1);
        const int afterMs = number(floodAfterOption, 0) * 1000;
        auto started = std::make_shared<bool>(false);
        QObject::connect(&service.live(), &hvt::fake::LiveChannel::socketOpened, &service,
            [&service, started, afterMs, perSecond, seconds] {
                if (std::exchange(*started, true))
                    return;
                QTimer::singleShot(afterMs, &service, [&service, perSecond, seconds] {
                    QTextStream(stdout) << "flood: " << perSecond << " reports per second for " << seconds << " s"
                                        << Qt::endl;
                    service.simulation().startFlood(perSecond, seconds);
                });
            });
        QObject::connect(&service.simulation(), &hvt::fake::Simulation::floodFinished, &service,
            [](int sent) { QTextStream(stdout) << "flood: done, " << sent << " reports sent" << Qt::endl; });
    }
    if (parser.isSet(tileFailureOption)) {
        const QString source = parser.value(tileSourceOption);
        const QString style = !parser.isSet(tileSourceOption) ? QString()
            : source == QLatin1String("service")              ? QStringLiteral("")
                                                              : source;
        service.tiles().setFailure(number(tileFailureOption, 100), style);
    }
    if (!service.listen(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "fakeservice: cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    // The run script reads this line to learn the address.
    QTextStream out(stdout);
    out << "listening " << service.baseUrl().toString() << Qt::endl;
    // Stand-in accounts only: they exist in this process and nowhere else.
    using hvt::fake::IdentityArea;
    out << "demo parent: " << IdentityArea::demoParentEmail << " / " << IdentityArea::demoParentPassword << Qt::endl;
    out << "unverified parent: " << IdentityArea::unverifiedEmail << " / " << IdentityArea::unverifiedPassword
        << Qt::endl;
    out << "Google sign-in: the consent page signs in " << IdentityArea::demoGoogleEmail << Qt::endl;
    out << "invite code into another family: " << hvt::fake::OperationsArea::demoJoinCode << Qt::endl;
    return QCoreApplication::exec();
}
