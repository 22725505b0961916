// The remote-control session on a fake clock: its phases through the relay,
// automatic retries and the restart's reconnect schedule, a second "ready"
// replacing the peer, and the input routing on memory channels (shortcut
// remapping, wheel batching, the move backlog, paste order, clipboard and
// the lite path).

#include "data_channel.h"
#include "media/link_watch.h"
#include "remote/remote_controller.h"
#include "remote/remote_status.h"
#include "rtc/peer_link.h"
#include "test_main.h"
#include "test_session_support.h"
#include "transfer_sink.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::remote;
using namespace hvt::testing;

namespace {

struct FakeClipboard {
    std::optional<QString> text;
    QStringList written;
};

struct Rig {
    explicit Rig(const char *deviceId = "d-pc", std::function<void(Device &)> edit = {})
    {
        h.serve("full.json");
        h.load();
        device = *h.device(QString::fromLatin1(deviceId));
        if (edit)
            edit(device);
        RemoteEnvironment env;
        env.readClipboard = [this] { return clip.text; };
        env.writeClipboard = [this](const QString &text) {
            clip.text = text;
            clip.written << text;
        };
        env.openSink = [](const QString &) { return std::make_unique<MemorySink>(); };
        rc = std::make_unique<RemoteController>(rtc::SessionContext { *h.store, h.clock, engine }, device, env);
    }
    void live(const Json &message)
    {
        h.live(message);
        settle();
    }
    // Relay messages the store sent since the last call.
    std::vector<Json> sent()
    {
        // The store may replace its socket meanwhile: read every one it made.
        std::vector<Json> out;
        for (const auto &socket : h.sockets.made) {
            if (!socket)
                continue;
            qsizetype &from = seen[socket.data()];
            for (qsizetype i = from; i < socket->sent.size(); ++i)
                if (socket->sent.at(i).startsWith(QLatin1Char('{')))
                    out.push_back(json::parse(socket->sent.at(i).toUtf8()));
            from = socket->sent.size();
        }
        return out;
    }
    QStringList ops()
    {
        QStringList out;
        for (const Json &m : sent())
            out << QString::fromStdString(m.value("op", std::string()));
        return out;
    }
    void started(const char *sid)
    {
        live(
            rcMessage("started", { { "deviceId", json::toStd(device.id) }, { "sid", sid }, { "ice", Json::array() } }));
    }
    void advance(qint64 ms)
    {
        h.clock.advance(ms);
        settle();
    }

    Harness h;
    FakeEngine engine;
    Device device;
    FakeClipboard clip;
    std::unique_ptr<RemoteController> rc;
    std::map<const void *, qsizetype> seen;
};

// The three channels of a link, with the child's ends kept for reading.
struct Channels {
    Channels()
        : input(MemoryChannelPair::Delivery::Manual)
        , move(MemoryChannelPair::Delivery::Manual)
        , ctl(MemoryChannelPair::Delivery::Manual)
    {
    }
    void attach(RemoteController &rc) { rc.useChannels(input.first(), move.first(), ctl.first()); }
    // What reached the child on one channel, as JSON texts.
    static QStringList texts(MemoryChannelPair &pair)
    {
        QStringList out;
        QObject::connect(
            pair.second(), &DataChannel::textReceived, pair.second(), [&out](const QString &t) { out << t; });
        pair.deliverAll();
        QObject::disconnect(pair.second(), &DataChannel::textReceived, pair.second(), nullptr);
        return out;
    }
    MemoryChannelPair input;
    MemoryChannelPair move;
    MemoryChannelPair ctl;
};

} // namespace

class TestRemoteSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startAndRelayErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("offline") << 409 << "offline";
        QTest::newRow("view-only member") << 403 << "forbidden";
        QTest::newRow("anything else") << 500 << "failed";
    }
    void startAndRelayErrors()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        Rig r;
        r.rc->start();
        settle();
        const auto sent = r.sent();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(QString::fromStdString(sent.front().dump()),
            QStringLiteral("{\"t\":\"rc\",\"op\":\"start\",\"deviceId\":\"d-pc\"}"));
        QCOMPARE(r.rc->phase(), RcPhase::Starting);
        r.live(rcMessage("error", { { "deviceId", "d-pc" }, { "code", code } }));
        QCOMPARE(r.rc->phase(), RcPhase::Failed);
        QCOMPARE(endKey(r.rc->reason()), reason);
    }

    // A "started" of another kind for the same device is not this session's.
    void otherKindsIgnoredAndStartTimer()
    {
        Rig r;
        r.rc->start();
        settle();
        for (const char *kind : { "files", "call", "camera", "talk" })
            r.live(rcMessage("started", { { "deviceId", "d-pc" }, { "kind", kind }, { "sid", "other" } }));
        QCOMPARE(r.rc->phase(), RcPhase::Starting);
        r.advance(RemoteController::StartTimeoutMs - 1);
        QCOMPARE(r.rc->phase(), RcPhase::Starting);
        r.advance(1);
        QCOMPARE(r.rc->phase(), RcPhase::Failed);
        QCOMPARE(endKey(r.rc->reason()), QStringLiteral("timeout"));
    }

    // The child's "end" before the link was ever up is retried once; the
    // retry is a new relay session; a second end closes the page's session.
    void endRetriedOnceBeforeAnyLink()
    {
        Rig r;
        r.rc->start();
        settle();
        r.started("s1");
        QCOMPARE(r.rc->phase(), RcPhase::Waiting);
        r.sent();
        r.live(rcMessage("end", { { "sid", "s1" }, { "reason", "device" } }));
        QCOMPARE(r.rc->retries(), 1);
        QCOMPARE(r.rc->phase(), RcPhase::Waiting);
        QCOMPARE(r.ops(), QStringList({ "end", "start" }));
        r.started("s2");
        r.live(rcMessage("end", { { "sid", "s2" }, { "reason", "device" } }));
        QCOMPARE(r.rc->phase(), RcPhase::Ended);
        QCOMPARE(endKey(r.rc->reason()), QStringLiteral("device"));
        QCOMPARE(r.rc->retries(), 1);
    }

    void endByParentIsNotRetried()
    {
        Rig r;
        r.rc->start();
        settle();
        r.started("s1");
        r.live(rcMessage("end", { { "sid", "s1" }, { "reason", "parent" } }));
        QCOMPARE(r.rc->phase(), RcPhase::Ended);
        QCOMPARE(endKey(r.rc->reason()), QStringLiteral("parent"));
        QCOMPARE(r.rc->retries(), 0);
    }

    // A child whose link goes quiet mid-session: the engine says so after
    // the link watch's quiet time, and once the link stays away the session
    // retries, back to waiting (the page shows its panel within ten seconds,
    // not a stopped or blank picture) and under the start guard again. A
    // retry that reaches "ready" but never connects ends at the guard; one
    // whose link fails each time ends after the third retry.
    void aLostLinkRetriesAsAFreshStart_data()
    {
        QTest::addColumn<bool>("linksFail");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the retry never connects") << false << 1 << "timeout";
        QTest::newRow("every retry's link fails") << true << 3 << "failed";
    }
    void aLostLinkRetriesAsAFreshStart()
    {
        QFETCH(bool, linksFail);
        QFETCH(int, attempts);
        QFETCH(QString, reason);
        Rig r;
        r.rc->start();
        settle();
        r.started("s1");
        r.live(rcMessage("ready", { { "sid", "s1" } }));
        QVERIFY(waitUntil([&] { return r.engine.lastPeer() != nullptr; }));
        r.engine.lastPeer()->setState(media::PeerState::Connected);
        r.engine.lastPeer()->sendChildVideo();
        settle();
        QCOMPARE(r.rc->phase(), RcPhase::Connected);
        r.sent();

        // The child goes at 0; the link watch calls its link quiet, then lost.
        const qint64 goneAt = r.h.clock.now().msecsSinceEpoch();
        r.advance(media::LinkWatch::QuietMs);
        r.engine.lastPeer()->setState(media::PeerState::Disconnected);
        settle();
        QCOMPARE(r.rc->phase(), RcPhase::Connected);
        r.advance(rtc::PeerLink::DisconnectGraceMs);
        QVERIFY(r.h.clock.now().msecsSinceEpoch() - goneAt <= 10'000);
        QCOMPARE(r.rc->phase(), RcPhase::Waiting);
        QCOMPARE(statusTitle(*r.rc, r.device.childName),
            QStringLiteral("Waiting for %1's computer to answer...").arg(r.device.childName));
        QCOMPARE(r.ops(), QStringList({ "end", "start" }));
        QVERIFY(r.rc->isActive());

        for (int attempt = 1; attempt <= attempts; ++attempt) {
            const QByteArray sid = "s" + QByteArray::number(attempt + 1);
            FakePeer *lost = r.engine.lastPeer();
            r.started(sid.constData());
            r.live(rcMessage("ready", { { "sid", sid.constData() } }));
            QVERIFY(waitUntil([&] { return r.engine.lastPeer() != lost && r.engine.lastPeer()->offers == 1; }));
            QCOMPARE(r.rc->phase(), RcPhase::Waiting);
            if (!linksFail) {
                r.advance(RemoteController::StartTimeoutMs - 1);
                QCOMPARE(r.rc->phase(), RcPhase::Waiting);
                r.advance(1);
                break;
            }
            r.engine.lastPeer()->setState(media::PeerState::Failed);
            settle();
            QCOMPARE(r.rc->retries(), std::min(attempt + 1, 3));
        }
        QCOMPARE(r.rc->phase(), RcPhase::Failed);
        QCOMPARE(endKey(r.rc->reason()), reason);
        QCOMPARE(statusTitle(*r.rc, r.device.childName),
            QStringLiteral("Couldn't connect to the computer. Try again later."));
    }

    // The fault mended: a second "ready" (the child started its side over)
    // gets a new peer; the old one is closed with its channels, and the
    // candidates meant for it are dropped before the new offer.
    void secondReadyReplacesThePeer()
    {
        Rig r;
        r.rc->start();
        settle();
        r.started("s1");
        r.live(rcMessage("ready", { { "sid", "s1" } }));
        int offers = 0;
        auto countOffers = [&] {
            for (const Json &m : r.sent())
                if (m.value("op", std::string()) == "signal" && m.contains("data") && m.at("data").contains("sdp"))
                    ++offers;
            return offers;
        };
        QVERIFY(waitUntil([&] { return countOffers() == 1; }));
        QPointer<FakePeer> first = r.engine.lastPeer();
        QPointer<DataChannel> firstCtl = r.rc->ctlChannel();
        // A candidate for the first peer that waits for an answer never given.
        Json ice = Json::object();
        ice["candidate"] = "candidate:1 1 UDP 1 127.0.0.1 9 typ host";
        ice["sdpMLineIndex"] = 0;
        Json data = Json::object();
        data["ice"] = ice;
        r.live(rcMessage("signal", { { "sid", "s1" }, { "data", data } }));
        QCOMPARE(r.rc->relay()->pendingCandidateCount(), qsizetype(1));
        r.live(rcMessage("ready", { { "sid", "s1" } }));
        QVERIFY(r.engine.lastPeer() != first);
        QVERIFY(!first || first->closed);
        QVERIFY(r.rc->ctlChannel() != firstCtl);
        QCOMPARE(r.rc->relay()->pendingCandidateCount(), qsizetype(0));
        QVERIFY(waitUntil([&] { return countOffers() == 2; }));
        QCOMPARE(r.rc->phase(), RcPhase::Waiting);
    }

    // A restart: the first reconnect comes 75 s after the request, a 409
    // (the computer is still off) brings another 15 s later, and after 360 s
    // the session fails with "timeout".
    void restartSchedule()
    {
        Rig r;
        r.rc->start();
        settle();
        r.started("s1");
        r.sent();
        r.rc->restart();
        settle();
        QVERIFY(r.rc->restarting());
        // The child's restart ends the old session.
        r.live(rcMessage("end", { { "sid", "s1" }, { "reason", "device" } }));
        QCOMPARE(r.rc->phase(), RcPhase::Ended);
        QVERIFY(r.rc->restarting());
        r.sent();
        r.advance(RemoteController::RestartFirstMs - 1);
        QVERIFY(!r.ops().contains(QStringLiteral("start")));
        r.advance(1);
        QCOMPARE(r.ops(), QStringList({ "end", "start" }));
        QCOMPARE(r.rc->phase(), RcPhase::Waiting);
        r.live(rcMessage("error", { { "deviceId", "d-pc" }, { "code", 409 } }));
        QVERIFY(r.rc->restarting());
        QCOMPARE(r.rc->phase(), RcPhase::Waiting);
        r.advance(RemoteController::RestartNextMs);
        QVERIFY(r.ops().contains(QStringLiteral("start")));
        // Attempts keep coming every 15 s (or at the start timer) until the window closes.
        for (int i = 0; i < 40 && r.rc->restarting(); ++i) {
            r.live(rcMessage("error", { { "deviceId", "d-pc" }, { "code", 409 } }));
            r.advance(RemoteController::RestartNextMs);
        }
        QVERIFY(!r.rc->restarting());
        QCOMPARE(r.rc->phase(), RcPhase::Failed);
        QCOMPARE(endKey(r.rc->reason()), QStringLiteral("timeout"));
        QVERIFY(
            r.h.clock.now() >= Instant::fromMsecsSinceEpoch(1767225600000).addMSecs(RemoteController::RestartWindowMs));
    }

    // A failure other than 409 during a restart ends the restart first, so
    // the page shows the failure, not the restarting text.
    void restartEndsOnRefusal()
    {
        Rig r;
        r.rc->start();
        settle();
        r.started("s1");
        r.rc->restart();
        r.live(rcMessage("end", { { "sid", "s1" }, { "reason", "device" } }));
        r.advance(RemoteController::RestartFirstMs);
        r.live(rcMessage("error", { { "deviceId", "d-pc" }, { "code", 403 } }));
        QVERIFY(!r.rc->restarting());
        QCOMPARE(r.rc->phase(), RcPhase::Failed);
        QCOMPARE(endKey(r.rc->reason()), QStringLiteral("forbidden"));
    }

    // ------------------------------------------------------------- input

    void shortcuts_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("mods");
        QTest::addColumn<QString>("sent");
        QTest::newRow("Cmd+C to a PC") << "windows"
                                       << "c" << QStringList { "meta" } << R"({"t":"k","k":"c","mods":["ctrl"]})";
        QTest::newRow("Ctrl+C to a Mac") << "macos"
                                         << "c" << QStringList { "ctrl" } << R"({"t":"k","k":"c","mods":["meta"]})";
        QTest::newRow("Cmd+Ctrl+C unchanged")
            << "windows"
            << "c" << QStringList { "ctrl", "meta" } << R"({"t":"k","k":"c","mods":["ctrl","meta"]})";
        QTest::newRow("Cmd+Tab is not an editing key")
            << "windows"
            << "Tab" << QStringList { "meta" } << R"({"t":"k","k":"Tab","mods":["meta"]})";
        QTest::newRow("Cmd+Shift+Z keeps shift")
            << "windows"
            << "z" << QStringList { "meta", "shift" } << R"({"t":"k","k":"z","mods":["ctrl","shift"]})";
    }
    void shortcuts()
    {
        QFETCH(QString, platform);
        QFETCH(QString, key);
        QFETCH(QStringList, mods);
        QFETCH(QString, sent);
        Rig r(platform == QLatin1String("macos") ? "c-mac" : "d-pc");
        Channels c;
        c.attach(*r.rc);
        TextSet set(mods.begin(), mods.end());
        r.rc->input(KeyPress(key, set));
        QCOMPARE(Channels::texts(c.input), QStringList { sent });
    }

    void wheelBatches_data()
    {
        QTest::addColumn<QList<double>>("dxs");
        QTest::addColumn<QList<double>>("dys");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("sums clamped to 20") << QList<double> { 10, 10, 10 } << QList<double> { -25, -25, 0 }
                                            << QStringList { R"({"t":"w","dx":20.0,"dy":-20.0})" };
        QTest::newRow("sums of zero send nothing")
            << QList<double> { 3, -3 } << QList<double> { -1, 1 } << QStringList {};
        QTest::newRow("one small turn") << QList<double> { 0 } << QList<double> { 1.5 }
                                        << QStringList { R"({"t":"w","dx":0.0,"dy":1.5})" };
    }
    void wheelBatches()
    {
        QFETCH(QList<double>, dxs);
        QFETCH(QList<double>, dys);
        QFETCH(QStringList, sent);
        Rig r;
        Channels c;
        c.attach(*r.rc);
        for (qsizetype i = 0; i < dxs.size(); ++i)
            r.rc->input(Wheel(dxs.at(i), dys.at(i)));
        QCOMPARE(Channels::texts(c.input), QStringList {});
        r.advance(RemoteController::WheelBatchMs);
        QCOMPARE(Channels::texts(c.input), sent);
    }

    // Pointer moves go on "move" and are dropped, not queued, while more than
    // 2048 bytes wait; clicks still go on "input".
    void movesDroppedAboveTheBacklog()
    {
        Rig r;
        Channels c;
        c.attach(*r.rc);
        r.rc->input(PointerMove(0.25, 0.5));
        c.move.first()->setExtraBuffered(RemoteController::MoveBacklogBytes + 1);
        r.rc->input(PointerMove(0.3, 0.5));
        r.rc->input(PointerButton(0, true, 0.3, 0.5));
        QCOMPARE(Channels::texts(c.move), QStringList { R"({"t":"m","x":0.25,"y":0.5})" });
        QCOMPARE(Channels::texts(c.input), QStringList { R"({"t":"b","b":0,"down":true,"x":0.3,"y":0.5})" });
        c.move.first()->setExtraBuffered(0);
        r.rc->input(PointerMove(0.4, 0.5));
        QCOMPARE(Channels::texts(c.move), QStringList { R"({"t":"m","x":0.4,"y":0.5})" });
    }

    // The clipboard reaches the child before the "v" press; keys typed in the
    // meantime follow the press, in order.
    void pasteOrder()
    {
        Rig r;
        Channels c;
        c.attach(*r.rc);
        r.clip.text = QStringLiteral("homework link");
        r.rc->pasteShortcut({ QStringLiteral("ctrl") });
        r.rc->input(TypeText(QStringLiteral("x")));
        QVERIFY(r.rc->pasting());
        QCOMPARE(Channels::texts(c.ctl), QStringList { R"({"t":"clip","text":"homework link"})" });
        QCOMPARE(Channels::texts(c.input), QStringList {});
        r.advance(RemoteController::PasteSettleMs);
        QCOMPARE(Channels::texts(c.input),
            QStringList({ R"({"t":"k","k":"v","mods":["ctrl"]})", R"({"t":"txt","s":"x"})" }));
        // The same text again is not sent again, the press goes at once.
        r.rc->pasteShortcut({ QStringLiteral("ctrl") });
        QCOMPARE(Channels::texts(c.ctl), QStringList {});
        QCOMPARE(Channels::texts(c.input), QStringList { R"({"t":"k","k":"v","mods":["ctrl"]})" });
    }

    void longClipboardNotSent_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("sent");
        QTest::newRow("100000 characters") << 100000 << true;
        QTest::newRow("100001 characters") << 100001 << false;
        QTest::newRow("empty") << 0 << false;
    }
    void longClipboardNotSent()
    {
        QFETCH(int, length);
        QFETCH(bool, sent);
        Rig r;
        Channels c;
        c.attach(*r.rc);
        r.clip.text = QString(length, QLatin1Char('a'));
        r.rc->pasteShortcut({ QStringLiteral("ctrl") });
        r.advance(RemoteController::PasteSettleMs);
        QCOMPARE(Channels::texts(c.ctl).size(), sent ? 1 : 0);
        QCOMPARE(Channels::texts(c.input), QStringList { R"({"t":"k","k":"v","mods":["ctrl"]})" });
    }

    // A "clip" from the child sets the parent's clipboard, unless it is the
    // text the parent just sent (no echo).
    void clipFromChildWithoutEcho()
    {
        Rig r;
        Channels c;
        c.attach(*r.rc);
        r.clip.text = QStringLiteral("from parent");
        r.rc->pasteToChild();
        c.ctl.deliverAll();
        c.ctl.second()->sendText(QStringLiteral(R"({"t":"clip","text":"from parent"})"));
        c.ctl.deliverAll();
        QCOMPARE(r.clip.written, QStringList {});
        c.ctl.second()->sendText(QStringLiteral(R"({"t":"clip","text":"from child"})"));
        c.ctl.second()->sendText(QStringLiteral(R"({"t":"clip","text":""})"));
        c.ctl.second()->sendText(QStringLiteral("not json"));
        c.ctl.deliverAll();
        QCOMPARE(r.clip.written, QStringList { QStringLiteral("from child") });
        QCOMPARE(*r.rc->lastClip(), QStringLiteral("from child"));
    }

    // Control messages from the child: displays, permissions, the secure desktop.
    void controlMessages()
    {
        Rig r;
        Channels c;
        c.attach(*r.rc);
        QSignalSpy changed(r.rc.get(), &RemoteController::changed);
        auto child = [&](const char *text) {
            c.ctl.second()->sendText(QString::fromUtf8(text));
            c.ctl.deliverAll();
        };
        child(R"({"t":"screens","list":[{"id":1,"name":"Main"},{"id":"2"}],"current":"2"})");
        QCOMPARE(r.rc->screens(), QList<RcScreen>({ { "1", "Main" }, { "2", "" } }));
        QCOMPARE(*r.rc->currentScreen(), QStringLiteral("2"));
        child(R"({"t":"perm","screen":false})");
        QCOMPARE(r.rc->missingPerms(), TextSet { QStringLiteral("screen") });
        r.rc->macPermReset();
        QCOMPARE(*r.rc->permReset(), QStringLiteral("sent"));
        QCOMPARE(Channels::texts(c.ctl), QStringList { R"({"t":"permReset"})" });
        r.advance(RemoteController::PermResetWaitMs);
        QCOMPARE(*r.rc->permReset(), QStringLiteral("fail"));
        child(R"({"t":"desk","name":"Winlogon"})");
        QVERIFY(r.rc->secureDesk());
        child(R"({"t":"desk","name":"DEFAULT"})");
        QVERIFY(!r.rc->secureDesk());
        QVERIFY(changed.count() >= 5);
        r.rc->selectScreen(QStringLiteral("1"));
        r.rc->selectScreen(QStringLiteral("1"));
        r.rc->setQuality(QStringLiteral("high"));
        QCOMPARE(
            Channels::texts(c.ctl), QStringList({ R"({"t":"screen","id":"1"})", R"({"t":"quality","level":"high"})" }));
    }

    // A lite child: "ready" makes the reassembler, input goes as lite signals,
    // a pasted text is typed in pieces of 500, the first 5000 characters only.
    void litePath()
    {
        Rig r("d-tab");
        r.rc->start();
        settle();
        r.started("s1");
        r.live(rcMessage("ready", { { "sid", "s1" } }));
        r.sent();
        QVERIFY(r.rc->lite());
        QVERIFY(!r.rc->peer());
        r.clip.text = QString(12000, QLatin1Char('b'));
        r.rc->pasteToChild();
        settle();
        int pieces = 0;
        for (const Json &m : r.sent()) {
            const Json &data = m["data"];
            if (data.value("op", std::string()) == "in" && data["e"].value("t", std::string()) == "txt") {
                ++pieces;
                QCOMPARE(data["e"]["s"].get<std::string>().size(), size_t(500));
            }
        }
        QCOMPARE(pieces, 10);
        // A first complete frame connects the session.
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        r.live(rcMessage("signal",
            { { "sid", "s1" },
                { "data",
                    Json { { "lite", 1 }, { "op", "f" }, { "id", 1 }, { "i", 0 }, { "n", 1 },
                        { "d", png.toBase64().toStdString() }, { "w", 1 }, { "h", 1 } } } }));
        QCOMPARE(r.rc->phase(), RcPhase::Connected);
        QCOMPARE(*r.rc->videoSize(), QSize(1, 1));
        r.live(rcMessage(
            "signal", { { "sid", "s1" }, { "data", Json { { "lite", 1 }, { "op", "err" }, { "code", "noA11y" } } } }));
        QCOMPARE(r.rc->phase(), RcPhase::Failed);
        QCOMPARE(endKey(r.rc->reason()), QStringLiteral("noA11y"));
    }
};

HVT_TEST_MAIN(TestRemoteSession)
#include "test_remote_session.moc"
