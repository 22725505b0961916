// The live channel's connections on a fake clock: reconnect delays, revives on
// silence and after sleep, one socket per family, and sending.
#include "net/api.h"
#include "test_family_store_support.h"
#include "test_main.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Its device carries its rules, as the service sends them: rules missing would be read again.
const QByteArray ownOnly
    = R"({"familyId":"fam-own","devices":[{"id":"d-pc","familyId":"fam-own","policy":{}}],"pendingRequests":[]})";

int familyLoads(const Harness &h)
{
    return int(h.service->control().bodies("GET", "/v1/family").size());
}

QStringList messagesSent(const FakeLiveSocket *socket)
{
    QStringList out;
    for (const QString &t : socket->sent)
        if (t != QLatin1String("ping"))
            out.append(t);
    return out;
}

void rethrow(const std::shared_ptr<Outcome<Nothing>> &outcome)
{
    if (outcome->error)
        std::rethrow_exception(outcome->error);
}

} // namespace

class TestLiveChannel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reconnectDelaysGrowThenReset()
    {
        Harness h;
        h.sockets.mode = FakeSockets::Mode::fail;
        h.serveBody(ownOnly);
        h.load();
        QCOMPARE(h.sockets.urls.size(), size_t(1));
        QVERIFY(h.store->live().reconnectPending());

        for (int delay : { 10, 20, 40, 80, 120, 120 }) {
            const size_t made = h.sockets.urls.size();
            const int loads = familyLoads(h);
            h.clock.advance(delay * 1000 - 1);
            settle();
            QCOMPARE(h.sockets.urls.size(), made);
            h.clock.advance(1);
            QTRY_COMPARE(h.sockets.urls.size(), made + 1);
            QCOMPARE(familyLoads(h), loads + 1); // each try reloads the family first
            settle();
            QVERIFY(h.store->live().reconnectPending());
        }

        // A socket that becomes ready brings the delay back to 10 s.
        h.sockets.mode = FakeSockets::Mode::open;
        h.clock.advance(120'000);
        QTRY_VERIFY(h.mainSocket() && h.mainSocket()->readiness() == LiveSocket::Readiness::ready);
        QCOMPARE(h.store->live().backoffSeconds(), 10);
        const size_t made = h.sockets.urls.size();
        h.mainSocket()->end();
        QVERIFY(!h.store->live().socket());
        h.clock.advance(9'999);
        settle();
        QCOMPARE(h.sockets.urls.size(), made);
        h.clock.advance(1);
        QTRY_COMPARE(h.sockets.urls.size(), made + 1);
    }

    void oneReconnectAtATime()
    {
        Harness h;
        h.serveBody(ownOnly);
        h.load();
        h.mainSocket()->end();
        QVERIFY(h.store->live().reconnectPending());
        QCOMPARE(h.store->live().backoffSeconds(), 20);
        // While it waits, sockets that fail and a send that gives up schedule nothing more.
        h.sockets.mode = FakeSockets::Mode::fail;
        auto send = start(h.store->sender().sendRelay(Json { { "t", "rc" }, { "deviceId", "d-pc" } }));
        QTRY_VERIFY(send->done);
        QVERIFY(send->error);
        QCOMPARE(h.sockets.urls.size(), size_t(3));
        QCOMPARE(h.store->live().backoffSeconds(), 20);
        const int loads = familyLoads(h);
        h.clock.advance(10'000);
        QTRY_COMPARE(familyLoads(h), loads + 1);
        // The reload's reply and the failed socket come a few loop turns later.
        QTRY_COMPARE(h.store->live().backoffSeconds(), 40);
        settle();
        QCOMPARE(familyLoads(h), loads + 1);
    }

    void silenceRevives()
    {
        Harness h;
        h.serveBody(ownOnly);
        h.load();
        FakeLiveSocket *first = h.mainSocket();
        const quint64 firstSerial = first->serial();
        h.clock.advance(5'000);
        first->deliver(QStringLiteral("pong"));
        // Ticks at 25, 50 and 75 s: 70 s of silence is not yet too long.
        h.clock.advance(70'000);
        settle();
        QCOMPARE(h.store->live().socket()->serial(), firstSerial);
        QCOMPARE(first->sent, (QStringList { "ping", "ping", "ping" }));
        const int loads = familyLoads(h);
        // 95 s after the last message, the tick at 100 s revives.
        h.clock.advance(25'000);
        QVERIFY(first->closed);
        QTRY_VERIFY(h.store->live().socket() && h.store->live().socket()->serial() != firstSerial);
        QCOMPARE(familyLoads(h), loads + 1);
        QTRY_VERIFY(!h.store->live().reviving());
        QVERIFY(!h.store->live().reconnectPending());
    }

    // A revive replaces a socket that went quiet: until the new one is
    // ready nothing shown is known to be current, so the app is offline.
    void aReviveCountsAsOffline()
    {
        Harness h;
        h.serveBody(ownOnly);
        h.load();
        FakeLiveSocket *first = h.mainSocket();
        h.sockets.mode = FakeSockets::Mode::hang;
        h.clock.advance(75'000);
        QVERIFY(first->closed);
        QVERIFY(h.store->offline());
        QTRY_VERIFY(h.mainSocket() && h.mainSocket() != first);
        QVERIFY(h.store->offline()); // connecting is not connected
        h.mainSocket()->open();
        QVERIFY(!h.store->offline());
    }

    // A socket that the service accepts and never answers is given up after
    // the connect limit: the main one then counts as offline and reconnects
    // with the usual delays; a shared one is retried.
    void aSocketThatNeverConnectsIsGivenUp_data()
    {
        QTest::addColumn<QString>("family"); // empty: the main socket
        QTest::newRow("main") << QString();
        QTest::newRow("shared") << QStringLiteral("fam-a");
    }
    void aSocketThatNeverConnectsIsGivenUp()
    {
        QFETCH(QString, family);
        Harness h;
        h.sockets.mode = FakeSockets::Mode::hang;
        h.serve("full.json");
        h.load();
        const auto socketOf = [&]() -> LiveSocket * {
            return family.isEmpty() ? h.store->live().socket() : h.store->live().sharedSocket(family);
        };
        QPointer<LiveSocket> hanging = socketOf();
        QVERIFY(hanging);
        h.clock.advance(LiveConnection::connectLimitMs - 1);
        settle();
        QCOMPARE(socketOf(), hanging.data());
        QVERIFY(!h.store->offline());
        for (int socket = 0; socket < 3; ++socket) // the main one and two shared ones
            QTest::ignoreMessage(QtWarningMsg, "a live socket did not connect in time: given up");
        h.clock.advance(1);
        QVERIFY(socketOf() != hanging.data());
        if (family.isEmpty()) {
            QVERIFY(h.store->offline());
            QVERIFY(h.store->live().reconnectPending());
        } else {
            h.sockets.mode = FakeSockets::Mode::open;
            h.clock.advance(LiveConnection::sharedRetryMs);
            QTRY_VERIFY(socketOf() && socketOf()->readiness() == LiveSocket::Readiness::ready);
        }
    }

    // A request that gets no answer in time while the live channel was silent
    // all along means the service hangs: the channel is revived, which shows
    // the app offline. A channel that still talks is left alone.
    void anUnansweredRequestOnASilentChannelRevives_data()
    {
        QTest::addColumn<bool>("channelTalks");
        QTest::newRow("silent channel") << false;
        QTest::newRow("channel still talks") << true;
    }
    void anUnansweredRequestOnASilentChannelRevives()
    {
        QFETCH(bool, channelTalks);
        Harness h(true);
        h.serveBody(ownOnly);
        h.load();
        FakeLiveSocket *first = h.mainSocket();
        const int closed = h.sockets.closes;
        h.service->control().hold(QStringLiteral("/v1/devices/d-pc/name"));
        auto rename
            = start(h.store->deviceOps().renameDevice(*h.device(QStringLiteral("d-pc")), QStringLiteral("Den")));
        QTRY_COMPARE(h.service->control().held(QStringLiteral("/v1/devices/d-pc/name")), 1);
        h.clock.advance(20'000);
        if (channelTalks)
            first->deliver(QStringLiteral("pong"));
        h.sockets.mode = FakeSockets::Mode::hang; // a revive's socket stays connecting
        h.clock.advance(Api::silenceLimitMs - 20'000);
        QVERIFY(waitFor(rename));
        QVERIFY(endedWith<NetworkError>(rename));
        QCOMPARE(h.store->offline(), !channelTalks);
        QCOMPARE(h.sockets.closes > closed, !channelTalks); // the revive closed the socket (and freed it later)
    }

    void aSleepGapRevivesEverything()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        FakeLiveSocket *main = h.mainSocket();
        QPointer<LiveSocket> sharedA = h.store->live().sharedSocket(QStringLiteral("fam-a"));
        QVERIFY(sharedA);
        const quint64 mainSerial = main->serial(), sharedSerial = sharedA->serial();
        const int loads = familyLoads(h);

        h.clock.jump(5 * 60'000); // the machine slept; timers did not run
        main->deliver(QStringLiteral("pong")); // so silence alone would not revive
        h.clock.advance(25'000);
        QVERIFY(main->closed);
        QVERIFY(!sharedA || static_cast<FakeLiveSocket *>(sharedA.data())->closed);
        QTRY_VERIFY(h.store->live().socket() && h.store->live().socket()->serial() != mainSerial);
        QTRY_VERIFY(h.store->live().sharedSocket(QStringLiteral("fam-a"))
            && h.store->live().sharedSocket(QStringLiteral("fam-a"))->serial() != sharedSerial);
        QCOMPARE(familyLoads(h), loads + 1);
        QCOMPARE(h.store->live().sharedSocketFamilies().size(), 2);
    }

    void oneSocketPerFamily()
    {
        Harness h;
        h.serve("full.json");
        // Loads, resumes and sends that overlap still leave one socket per family.
        const std::vector<std::shared_ptr<Outcome<Nothing>>> tasks { start(h.store->load()), start(h.store->load()),
            start(h.store->sender().sendRelay(Json { { "t", "rc" }, { "op", "start" }, { "deviceId", "d-pc" } })),
            start(h.store->refreshOnResume()) };
        QTRY_VERIFY(std::all_of(tasks.begin(), tasks.end(), [](const auto &t) { return t->done; }));
        settle();
        QCOMPARE(h.sockets.openCount(), 1);
        QCOMPARE(h.sockets.openCount(QStringLiteral("fam-a")), 1);
        QCOMPARE(h.sockets.openCount(QStringLiteral("fam-b")), 1);
        QCOMPARE(h.sockets.urls.size(), size_t(3));
        QVERIFY(!tasks[2]->error);

        // A family no longer shared loses its socket.
        QByteArray doc = fixture("full.json");
        Json parsed = json::parse(doc);
        parsed["shared"].erase(1);
        h.serveBody(json::dump(parsed));
        h.load();
        QCOMPARE(h.store->live().sharedSocketFamilies(), QStringList { "fam-a" });
        QCOMPARE(h.sockets.openCount(QStringLiteral("fam-b")), 0);
    }

    void silentSharedSocketsAreDroppedAndReloaded()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        FakeLiveSocket *main = h.mainSocket();
        auto fam = [&](const char *id) { return h.store->live().sharedSocket(QString::fromLatin1(id)); };
        const quint64 aSerial = fam("fam-a")->serial();
        // fam-b is no longer shared by the time it is found silent.
        Json parsed = json::parse(fixture("full.json"));
        parsed["shared"].erase(1);
        h.serveBody(json::dump(parsed));

        for (int tick = 0; tick < 2; ++tick) {
            h.clock.advance(25'000);
            main->deliver(QStringLiteral("pong"));
            // A healthy shared socket hears "ping" twice per tick.
            QCOMPARE(static_cast<FakeLiveSocket *>(fam("fam-a"))->sent.size(), 2 * (tick + 1));
        }
        const int loads = familyLoads(h);
        h.clock.advance(25'000); // 75 s without a word from the shared sockets
        QVERIFY(!fam("fam-a") || fam("fam-a")->serial() != aSerial);
        QTRY_COMPARE(familyLoads(h), loads + 1);
        QTRY_VERIFY(fam("fam-a") && fam("fam-a")->serial() != aSerial);
        settle();
        QVERIFY(!fam("fam-b"));
        QCOMPARE(h.store->live().socket(), static_cast<LiveSocket *>(main)); // the main socket was not silent
    }

    void aLostSharedSocketIsRetriedOnce()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        static_cast<FakeLiveSocket *>(h.store->live().sharedSocket(QStringLiteral("fam-a")))->end();
        QVERIFY(!h.store->live().sharedSocket(QStringLiteral("fam-a")));
        h.clock.advance(14'999);
        settle();
        QVERIFY(!h.store->live().sharedSocket(QStringLiteral("fam-a")));
        h.clock.advance(1);
        QTRY_VERIFY(h.store->live().sharedSocket(QStringLiteral("fam-a")));
        QCOMPARE(h.sockets.openCount(QStringLiteral("fam-a")), 1);
    }

    void relayMessagesRouteByFamily()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.live(Json::parse(R"({"t":"rc","op":"started","sid":"s-9"})"), QStringLiteral("fam-b"));
        auto *main = h.mainSocket();
        auto *a = static_cast<FakeLiveSocket *>(h.store->live().sharedSocket(QStringLiteral("fam-a")));
        auto *b = static_cast<FakeLiveSocket *>(h.store->live().sharedSocket(QStringLiteral("fam-b")));

        const Json toShared { { "t", "rc" }, { "op", "start" }, { "deviceId", "a-pc" } };
        run(h.store->sender().sendRelay(toShared));
        const Json toOwn { { "t", "rc" }, { "op", "start" }, { "deviceId", "d-pc" } };
        run(h.store->sender().sendRelay(toOwn));
        const Json bySession { { "t", "rc" }, { "op", "signal" }, { "sid", "s-9" } };
        run(h.store->sender().sendRelay(bySession));
        const Json unknown { { "t", "rc" }, { "op", "signal" }, { "deviceId", "nobody" }, { "sid", "s-404" } };
        run(h.store->sender().sendRelay(unknown));

        QCOMPARE(messagesSent(a), QStringList { QString::fromUtf8(json::dump(toShared)) });
        QCOMPARE(messagesSent(b), QStringList { QString::fromUtf8(json::dump(bySession)) });
        QCOMPARE(messagesSent(main),
            (QStringList { QString::fromUtf8(json::dump(toOwn)), QString::fromUtf8(json::dump(unknown)) }));
    }

    void aStaleMainSocketIsReplacedBeforeSending()
    {
        Harness h;
        h.serveBody(ownOnly);
        h.load();
        FakeLiveSocket *old = h.mainSocket();
        const quint64 oldSerial = old->serial();
        h.clock.advance(41'000);
        const Json message { { "t", "rc" }, { "op", "start" }, { "deviceId", "d-pc" } };
        run(h.store->sender().sendRelay(message));
        QVERIFY(old->closed);
        QVERIFY(messagesSent(old).isEmpty());
        QVERIFY(h.store->live().socket()->serial() != oldSerial);
        QCOMPARE(messagesSent(h.mainSocket()), QStringList { QString::fromUtf8(json::dump(message)) });
    }

    void sendingOfflineGivesUpAndTheChannelComesBack()
    {
        Harness h;
        h.sockets.mode = FakeSockets::Mode::hang; // the network is gone: nothing ever connects
        h.serveBody(ownOnly);
        h.load();
        auto send
            = start(h.store->sender().sendRelay(Json { { "t", "rc" }, { "op", "start" }, { "deviceId", "d-pc" } }));
        settle();
        QVERIFY(!send->done);
        h.clock.advance(8'000); // first attempt waits 8 s
        QTRY_COMPARE(h.sockets.urls.size(), size_t(2));
        QVERIFY(!send->done);
        h.clock.advance(8'000); // and the second
        QTRY_VERIFY(send->done);
        QVERIFY(send->error);
        try {
            rethrow(send);
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode(), 0);
            QCOMPARE(e.message(), QStringLiteral("No internet connection. Please try again later."));
        }
        QVERIFY(!h.store->live().socket());

        // Giving up schedules the usual reconnect: status, chat and calls resume
        // without a restart once the network is back.
        QVERIFY(h.store->live().reconnectPending());
        h.sockets.mode = FakeSockets::Mode::open;
        h.clock.advance(10'000);
        QTRY_VERIFY(h.mainSocket() && h.mainSocket()->readiness() == LiveSocket::Readiness::ready);
        QVERIFY(h.store->live().hasHeartbeat());
        h.mainSocket()->deliver(QStringLiteral(R"({"t":"status","deviceId":"d-pc","status":{"todayMin":7}})"));
        QCOMPARE(h.store->devices()[0].status.todayMin, 7);
    }

    void aSharedSendThatGivesUp()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.sockets.mode = FakeSockets::Mode::hang;
        h.store->live().sharedSocket(QStringLiteral("fam-a"))->close(); // the connection ends
        settle(); // the store saw the end: the socket is dropped, a retry waits 15 s
        QVERIFY(!h.store->live().sharedSocket(QStringLiteral("fam-a")));
        auto send = start(h.store->sender().sendRelay(Json { { "t", "rc" }, { "deviceId", "a-pc" } }));
        settle();
        h.clock.advance(8'000);
        settle();
        h.clock.advance(8'000);
        QTRY_VERIFY(send->done);
        QVERIFY(send->error);
        // The main socket was never involved.
        QVERIFY(messagesSent(h.mainSocket()).isEmpty());
    }

    void aFailedPingReconnectsQuickly()
    {
        Harness h;
        h.sockets.mode = FakeSockets::Mode::hang;
        h.serveBody(ownOnly);
        h.load();
        h.mainSocket()->end(); // one drop: the next delay would be 20 s
        h.clock.advance(10'000);
        QTRY_VERIFY(h.mainSocket());
        QCOMPARE(h.store->live().backoffSeconds(), 20);
        // The socket never became ready, so the heartbeat's ping cannot go out.
        h.clock.advance(25'000);
        QVERIFY(!h.store->live().socket());
        const size_t made = h.sockets.urls.size();
        h.clock.advance(9'999);
        settle();
        QCOMPARE(h.sockets.urls.size(), made);
        h.clock.advance(1);
        QTRY_COMPARE(h.sockets.urls.size(), made + 1);
    }

    void resumeRevivesOnlyAStaleSocket()
    {
        Harness h;
        h.serveBody(ownOnly);
        h.load();
        const quint64 first = h.mainSocket()->serial();
        h.clock.advance(30'000);
        h.mainSocket()->deliver(QStringLiteral("pong"));
        int loads = familyLoads(h);
        run(h.store->refreshOnResume());
        QCOMPARE(familyLoads(h), loads + 1);
        QCOMPARE(h.store->live().socket()->serial(), first);

        h.clock.advance(41'000);
        loads = familyLoads(h);
        run(h.store->refreshOnResume());
        QCOMPARE(familyLoads(h), loads + 1);
        QVERIFY(h.store->live().socket()->serial() != first);
    }

    void aDisposedStoreStopsReconnecting()
    {
        Harness h;
        h.sockets.mode = FakeSockets::Mode::fail;
        h.serve("full.json");
        h.load();
        QVERIFY(h.store->live().reconnectPending());
        h.store->dispose();
        const int loads = familyLoads(h);
        const size_t made = h.sockets.urls.size();
        h.clock.advance(10 * 60'000);
        settle();
        QCOMPARE(familyLoads(h), loads);
        QCOMPARE(h.sockets.urls.size(), made);
    }
};

HVT_TEST_GUILESS_MAIN(TestLiveChannel)
#include "test_live_channel.moc"
