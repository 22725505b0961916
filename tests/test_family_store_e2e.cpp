// The store against the stand-in service over real HTTP and WebSocket on
// 127.0.0.1: loading, the live channel of the own and a shared family, the
// demo devices' reports, sending, policy saves, drops, silence and the token.
// Timers run on a fake clock, so heartbeats and reconnects happen on demand.
#include "family.h"
#include "live_channel.h"
#include "simulation.h"
#include "test_family_store_support.h"
#include "test_main.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

const QString storeDemoToken = QString::fromLatin1(fake::FakeService::demoToken);

QStringList &e2eLogged()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler previousHandler = nullptr;

void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    e2eLogged().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

struct Session {
    // `serviceStart`: the stand-in's clock starts there and moves only as the
    // test moves it (`serviceNow`); by default it is the computer's.
    explicit Session(const QString &token = storeDemoToken, std::optional<QDateTime> serviceStart = std::nullopt)
    {
        fake::FakeService::Options options;
        options.simulate = false; // the test steps the demo devices itself
        if (serviceStart) {
            serviceNow = *serviceStart;
            options.clock = [this] { return serviceNow.toUTC(); };
        }
        service = std::make_unique<fake::FakeService>(options);
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        service->family().addSharedFamily(QStringLiteral("fam-lan"), QStringLiteral("Lan"), false);
        api = std::make_unique<Api>(service->baseUrl(), tokenProvider(token));
        store = std::make_unique<FamilyStore>(*api, clock);
        QObject::connect(store.get(), &FamilyStore::changed, [this] { ++notifications; });
    }
    const Device *device(const QString &id) const
    {
        for (const auto &d : store->devices())
            if (d.id == id)
                return &d;
        return nullptr;
    }
    bool mainReady() const
    {
        return store->live().socket() && store->live().socket()->readiness() == LiveSocket::Readiness::ready;
    }
    fake::Control &control() { return service->control(); }

    QDateTime serviceNow;
    std::unique_ptr<fake::FakeService> service;
    FakeClock clock;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    int notifications = 0;
};

} // namespace

class TestFamilyStoreE2e : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { previousHandler = qInstallMessageHandler(keepLog); }
    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        // Nothing written to the log may carry the token or a server address.
        for (const QString &line : e2eLogged()) {
            QVERIFY2(!line.contains(storeDemoToken), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("/v1/")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("127.0.0.1")), qPrintable(line));
        }
    }

    void theFamilyComesAliveOverRealSockets()
    {
        // A school day a few minutes before the Mac wakes; each step of the
        // demo devices is half a minute of their day.
        Session s(storeDemoToken, QDateTime(QDate(2026, 3, 11), QTime(15, 56)));
        const auto step = [&s] {
            s.serviceNow = s.serviceNow.addSecs(30);
            s.service->simulation().tick();
        };
        run(s.store->load());
        QVERIFY(!s.store->loadError());
        QCOMPARE(s.store->devices().size(), 5);
        QCOMPARE(s.store->devicesOf(QStringLiteral("Minh An")).size(), 2);
        QVERIFY(s.store->locations().contains("dev-an-phone"));
        QTRY_VERIFY(s.mainReady());
        QTRY_COMPARE(s.control().openSockets(std::nullopt), 1);
        QTRY_COMPARE(s.control().openSockets(QStringLiteral("fam-lan")), 1);
        QCOMPARE(s.control().openSockets(), 2);
        const Device *shared = s.device("dev-fam-lan-pc");
        QVERIFY(shared && s.store->isShared(*shared));
        QCOMPARE(shared->sharedBy, QStringLiteral("Lan"));

        // The demo devices report: status, with the installed apps behind their signature.
        const int installed = s.device("dev-an-pc")->status.installedApps.size();
        QVERIFY(installed > 0);
        const auto before = s.device("dev-an-pc")->status.lastSeen;
        s.clock.advance(1);
        step();
        QTRY_VERIFY(s.device("dev-an-pc")->status.lastSeen != before);
        QCOMPARE(s.device("dev-an-pc")->status.installedApps.size(), installed);
        // Every twelfth step the laptop's app list changes and is sent whole;
        // meanwhile the Mac wakes, the phone reports again and a child asks.
        const LocationRef phoneAt = s.store->locations().value("dev-an-phone");
        QVERIFY(s.device("dev-ngoc-mac")->status.connected != true);
        for (int i = 1; i < 12; ++i)
            step();
        QTRY_COMPARE(s.device("dev-an-pc")->status.installedApps.size(), installed + 1);
        QTRY_VERIFY(s.store->locations().value("dev-an-phone") != phoneAt);
        QTRY_VERIFY(s.device("dev-ngoc-mac")->status.connected == true);
        for (int i = 12; i < 30; ++i)
            step();
        QTRY_COMPARE(s.store->pendingRequests().size(), 1);
        QCOMPARE(s.store->pendingRequests()[0].deviceId, QStringLiteral("dev-an-pc"));

        // Heartbeat: "ping" out on both sockets, "pong" back.
        const Instant beforeTick = s.store->live().lastMessageAt();
        s.clock.advance(25'000);
        QTRY_VERIFY(s.control().liveReceived(std::nullopt).contains(QStringLiteral("ping")));
        QTRY_VERIFY(s.control().liveReceived(QStringLiteral("fam-lan")).contains(QStringLiteral("ping")));
        QTRY_VERIFY(s.store->live().lastMessageAt() > beforeTick);
    }

    void messagesBothWays()
    {
        Session s;
        run(s.store->load());
        QTRY_VERIFY(s.mainReady());
        QTRY_COMPARE(s.control().openSockets(), 2);

        QObject context;
        QList<ChatMessage> chats;
        auto sub = s.store->chatEvents().listen(&context, [&](const ChatMessage &m) { chats.append(m); });
        s.control().pushLive(Json::parse(
            R"({"t":"chat","message":{"id":77,"deviceId":"dev-an-phone","from":"child","text":"Mẹ ơi","at":"2026-01-01T09:00:00Z"}})"));
        QTRY_COMPARE(chats.size(), 1);
        QCOMPARE(chats[0].text, QStringLiteral("Mẹ ơi"));
        QCOMPARE(s.store->unreadChats().value("dev-an-phone"), 1);

        // Out: each message on the socket of the family that owns the device.
        run(s.store->sender().sendRelay(Json { { "t", "rc" }, { "op", "start" }, { "deviceId", "dev-an-pc" } }));
        run(s.store->sender().sendRelay(Json { { "t", "rc" }, { "op", "start" }, { "deviceId", "dev-fam-lan-pc" } }));
        QTRY_VERIFY(
            s.control().liveReceived(std::nullopt).contains(R"({"t":"rc","op":"start","deviceId":"dev-an-pc"})"));
        QTRY_VERIFY(s.control()
                        .liveReceived(QStringLiteral("fam-lan"))
                        .contains(R"({"t":"rc","op":"start","deviceId":"dev-fam-lan-pc"})"));
        QVERIFY(
            !s.control().liveReceived(std::nullopt).contains(R"({"t":"rc","op":"start","deviceId":"dev-fam-lan-pc"})"));
    }

    void aPolicySaveComesBackLive()
    {
        Session s;
        run(s.store->load());
        QTRY_VERIFY(s.mainReady());
        Policy policy = s.device("dev-an-pc")->policy;
        policy.dailyLimitMin = 45;
        run(s.api->call("PUT", QStringLiteral("/v1/devices/") + pathSegment("dev-an-pc") + QStringLiteral("/policy"),
            policy.toJson()));
        QTRY_COMPARE(s.device("dev-an-pc")->policy.dailyLimitMin, 45);
        QCOMPARE(s.control().bodies("PUT", "/v1/devices/dev-an-pc/policy").size(), 1);
        QCOMPARE(s.control().bodies("PUT", "/v1/devices/dev-an-pc/policy")[0], json::dump(policy.toJson()));
    }

    void dropsAndSilenceAreRepaired()
    {
        Session s;
        run(s.store->load());
        QTRY_VERIFY(s.mainReady());
        QTRY_COMPARE(s.control().openSockets(), 2);

        // The service cuts every socket: 10 s later the reload brings both back.
        s.control().dropSockets();
        QTRY_VERIFY(!s.store->live().socket());
        QVERIFY(s.store->live().reconnectPending());
        s.clock.advance(10'000);
        QTRY_VERIFY(s.mainReady());
        QTRY_COMPARE(s.control().acceptedSockets(std::nullopt), 2);
        QTRY_COMPARE(s.control().openSockets(QStringLiteral("fam-lan")), 1);
        s.clock.advance(5'000); // the shared socket's own retry finds it open
        settle();
        QCOMPARE(s.control().acceptedSockets(QStringLiteral("fam-lan")), 2);

        // Sockets stay open but the service goes quiet, "pong" included: revived.
        s.control().silenceSockets(true);
        const int accepted = s.control().acceptedSockets();
        for (int tick = 0; tick < 3; ++tick)
            s.clock.advance(25'000);
        QTRY_VERIFY(s.control().acceptedSockets() > accepted);
        s.control().silenceSockets(false);
        QTRY_VERIFY(s.mainReady());
        QTRY_COMPARE(s.control().openSockets(), 2);
    }

    // The service stops and comes back on the same port while the backoff has
    // grown: the store says it is offline at once, "Retry now" reconnects
    // without waiting, and the family is read once more.
    void theServiceStoppedAndRestartedIsOfflineThenResyncs()
    {
        Session s;
        run(s.store->load());
        QTRY_VERIFY(s.mainReady());
        QVERIFY(!s.store->offline());
        const quint16 port = s.service->port();
        s.service.reset();
        QTRY_VERIFY(s.store->offline());
        QVERIFY(*s.store->offlineSince() == s.clock.now());
        s.clock.advance(10'000); // the reconnect finds nobody: the delay doubles
        QTRY_VERIFY(s.store->live().reconnectPending() && s.store->live().backoffSeconds() == 40);
        QVERIFY(s.store->offline());

        fake::FakeService::Options options;
        options.simulate = false;
        s.service = std::make_unique<fake::FakeService>(options);
        QVERIFY(s.service->listen(port));
        s.service->family().addSharedFamily(QStringLiteral("fam-lan"), QStringLiteral("Lan"), false);
        s.store->retryNow();
        QTRY_VERIFY(!s.store->offline());
        QVERIFY(s.mainReady());
        settle();
        int reads = 0;
        for (const auto &r : s.control().requests())
            reads += r.method == "GET" && r.path == QLatin1String("/v1/family");
        QCOMPARE(reads, 1);
        QVERIFY(!s.store->live().reconnectPending());
        // What changed while it was down reaches the store (and the views that follow it).
        QTRY_VERIFY(std::any_of(s.store->shared().begin(), s.store->shared().end(),
            [](const SharedFamily &f) { return f.familyId == QLatin1String("fam-lan"); }));

        // Waking from sleep, or the window shown again after a long hide,
        // retries at once while offline, before the backoff (next try 30 s
        // after the drop) has run out.
        const std::function<void()> returns[] = {
            [&s] {
                s.clock.jump(5 * 60'000);
                s.clock.advance(LiveConnection::heartbeatMs - 10'000);
            },
            [&s] { run(s.store->refreshOnResume()); },
        };
        for (const auto &comeBack : returns) {
            s.control().refuseSockets(true);
            s.control().dropSockets();
            QTRY_VERIFY(s.store->offline());
            s.clock.advance(10'000);
            QTRY_VERIFY(s.store->live().reconnectPending());
            s.control().refuseSockets(false);
            comeBack();
            QTRY_VERIFY(!s.store->offline());
        }
    }

    void aWrongTokenIsRefusedEverywhere()
    {
        Session s(QStringLiteral("forged"));
        run(s.store->load());
        QCOMPARE(s.store->loadError(), QStringLiteral("Please sign in again."));
        // The socket is refused as well and waits for its reconnect.
        QTRY_VERIFY(s.store->live().reconnectPending());
        QVERIFY(!s.store->live().socket());
        QCOMPARE(s.control().openSockets(), 0);
    }
};

HVT_TEST_GUILESS_MAIN(TestFamilyStoreE2e)
#include "test_family_store_e2e.moc"
