// The one-to-one call against a store on a scripted live socket, a fake
// engine and a fake clock: what goes out on the relay and when, the phases
// and end reasons, the ring limit, a call given up before "started", a camera
// that cannot open, and what is told to the child over the channel.

#include "call/call_controller.h"
#include "test_main.h"
#include "test_session_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::call;
using namespace hvt::media;
using namespace hvt::testing;

namespace {

Json startedFor(const char *sid, const char *device = "d-pc")
{
    return rcMessage(
        "started", Json { { "deviceId", device }, { "kind", "call" }, { "sid", sid }, { "ice", Json::array() } });
}

struct CallRig {
    CallRig()
    {
        h.serve("full.json");
        h.load();
        sent();
    }
    std::unique_ptr<CallController> make(bool video = true, bool answering = false, std::optional<QString> id = {})
    {
        rtc::SessionContext context { *h.store, h.clock, engine };
        return std::make_unique<CallController>(context, *h.device(QStringLiteral("d-pc")), id, answering, video);
    }
    void deliver(const Json &message)
    {
        h.live(message);
        settle();
    }
    // Relay messages sent since the last call, over whichever main socket was live.
    std::vector<Json> sent() { return mainMessagesSince(h.sockets, seen); }
    static QStringList ops(const std::vector<Json> &messages)
    {
        QStringList out;
        for (const Json &m : messages)
            out << QString::fromStdString(m.value("op", std::string())) + QStringLiteral(":")
                    + QString::fromStdString(m.value("sid", std::string()));
        return out;
    }
    // Starts an outgoing call up to "ready" with the child.
    void ringToReady(CallController &c, const char *sid = "s1")
    {
        run(c.start());
        sent();
        deliver(startedFor(sid));
        deliver(rcMessage("ready", Json { { "sid", sid } }));
    }
    static QStringList texts(MemoryChannel *end)
    {
        QStringList out;
        QObject::connect(end, &DataChannel::textReceived, end, [&out](const QString &t) { out << t; });
        return out;
    }

    Harness h;
    FakeEngine engine;
    qsizetype seen = 0;
};

} // namespace

class TestCallSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setDeviceMode(DeviceMode::Test); }

    // Ringing with ringback, the offer held until the child is ready, the
    // child's candidates after its answer, connected with the clock set, the
    // camera and microphone told over the channel, and the end.
    void outgoingCall()
    {
        CallRig rig;
        auto c = rig.make(true);
        QSignalSpy changes(c.get(), &CallController::changed);
        run(c->start());
        QCOMPARE(c->phase(), CallPhase::ringing);
        QVERIFY(c->ringbackPlaying());
        auto sent = rig.sent();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(QString::fromStdString(sent.front().dump()),
            QStringLiteral("{\"t\":\"rc\",\"op\":\"start\",\"deviceId\":\"d-pc\",\"kind\":\"call\",\"video\":true}"));
        QCOMPARE(rig.engine.requests.size(), size_t(1));
        QVERIFY(rig.engine.requests.front().echoCancellation && rig.engine.requests.front().noiseSuppression);
        QCOMPARE(rig.engine.requests.front().width, 640);
        QCOMPARE(rig.engine.requests.front().frameRate, 20);

        rig.deliver(startedFor("s1"));
        QPointer<FakePeer> peer = rig.engine.lastPeer();
        QVERIFY(peer);
        // The peer goes on a later turn of the loop once closed: its close is
        // read from the engine's log.
        const QString peerClosed = QString::number(peer->number) + QStringLiteral(":close");
        QCOMPARE(peer->transceivers.size(), size_t(2));
        QCOMPARE(peer->transceivers.at(0).kind, MediaKind::Audio);
        QCOMPARE(peer->transceivers.at(1).kind, MediaKind::Video);
        QCOMPARE(peer->transceivers.at(1).direction, Direction::SendRecv);
        QCOMPARE(peer->channelLabels, QStringList { QStringLiteral("call") });
        // The relay gave an empty server list: it is used as it stands.
        QVERIFY(peer->config.iceServers.isEmpty());
        peer->emitCandidate(QStringLiteral("candidate:1 1 UDP 1 127.0.0.1 5000 typ host"));
        QVERIFY(rig.sent().empty()); // the child is not ready yet

        rig.deliver(rcMessage("ready", Json { { "sid", "s1" } }));
        QVERIFY(c->accepted());
        QVERIFY(!c->ringbackPlaying());
        QCOMPARE(c->phase(), CallPhase::ringing);
        sent = rig.sent();
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(sent.at(0)["data"]["sdp"]["type"], "offer");
        QCOMPARE(sent.at(0)["data"]["sdp"]["sdp"], "v=0 fake offer"); // unchanged
        QVERIFY(sent.at(1)["data"].contains("ice"));

        // A candidate before the answer waits for it.
        const Json ice = Json { { "ice",
            Json { { "candidate", "candidate:9 1 UDP 1 127.0.0.1 6000 typ host" }, { "sdpMid", "0" } } } };
        rig.deliver(rcMessage("signal", Json { { "sid", "s1" }, { "data", ice } }));
        QVERIFY(peer->candidates.isEmpty());
        rig.deliver(rcMessage("signal",
            Json { { "sid", "s1" },
                { "data", Json { { "sdp", Json { { "type", "answer" }, { "sdp", "v=0 answer" } } } } } }));
        QTRY_COMPARE(peer->remote, QStringLiteral("v=0 answer"));
        QTRY_COMPARE(peer->candidates.size(), 1);

        const QStringList toChild = CallRig::texts(peer->childChannel);
        peer->openChannel();
        rig.h.clock.advance(3000);
        peer->setState(PeerState::Connected);
        QCOMPARE(c->phase(), CallPhase::connected);
        QCOMPARE(c->connectedAt(), std::optional<Instant>(rig.h.clock.now()));
        c->setMic(false);
        QVERIFY(!rig.engine.streams.front()->audioTracks().first()->isEnabled());
        QTRY_COMPARE(toChild,
            (QStringList {
                QStringLiteral("{\"video\":true,\"mic\":true}"), QStringLiteral("{\"video\":true,\"mic\":false}") }));

        // The child's picture: shown once its first frame is there.
        VideoFrames *frames = peer->sendChildVideo();
        QVERIFY(!c->remoteShown());
        frames->present(QImage(8, 8, QImage::Format_RGB32));
        QTRY_VERIFY(c->remoteShown());
        c->applyState(QStringLiteral("{\"video\":false,\"mic\":false}"));
        QVERIFY(!c->peerVideo());
        c->applyState(QStringLiteral("{\"video\":1}"));
        c->applyState(QStringLiteral("not json"));
        QVERIFY(!c->peerVideo());
        QVERIFY(c->mic() == false); // the child's "mic" changes nothing here

        // No end of ringing once connected.
        rig.h.clock.advance(CallController::RingLimitMs);
        QCOMPARE(c->phase(), CallPhase::connected);

        run(c->end());
        QCOMPARE(c->phase(), CallPhase::ended);
        QCOMPARE(endKey(c->why()), QString(QStringLiteral("parent")));
        QCOMPARE(CallRig::ops(rig.sent()), QStringList { QStringLiteral("end:s1") });
        QVERIFY(rig.engine.log->contains(peerClosed));
        QVERIFY(rig.engine.streams.front()->tracks.first()->isStopped());
        QVERIFY(!changes.isEmpty());
        run(c->end());
        QVERIFY(rig.sent().empty());
    }

    void relayErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("why");
        QTest::newRow("410 missed") << 410 << "missed";
        QTest::newRow("403 forbidden") << 403 << "forbidden";
        QTest::newRow("400 unsupported") << 400 << "unsupported";
        QTest::newRow("409 failed") << 409 << "failed";
        QTest::newRow("500 failed") << 500 << "failed";
    }
    void relayErrors()
    {
        QFETCH(int, code);
        QFETCH(QString, why);
        CallRig rig;
        auto c = rig.make(false);
        run(c->start());
        rig.deliver(rcMessage("error", Json { { "deviceId", "d-pc" }, { "kind", "call" }, { "code", code } }));
        QCOMPARE(c->phase(), CallPhase::failed);
        QCOMPARE(endKey(c->why()), QString(why));
        QVERIFY(!c->ringbackPlaying());
        QVERIFY(rig.engine.streams.front()->tracks.first()->isStopped());
    }

    // No microphone: nothing is sent and the child never rings.
    void noMicrophoneSendsNothing()
    {
        CallRig rig;
        rig.engine.microphone = false;
        auto c = rig.make(true);
        run(c->start());
        QCOMPARE(c->phase(), CallPhase::failed);
        QCOMPARE(endKey(c->why()), QString(QStringLiteral("noMedia")));
        QCOMPARE(rig.engine.requests.size(), size_t(2)); // the video call tried audio alone
        QVERIFY(rig.sent().empty());
        QVERIFY(!c->ringbackPlaying());
    }

    // A video call without a camera goes on as audio: a receive-only video
    // section, and the child is told the camera is off.
    void cameraFallsBackToAudio()
    {
        CallRig rig;
        rig.engine.camera = false;
        auto c = rig.make(true);
        rig.ringToReady(*c);
        QVERIFY(c->cameraFailed());
        QVERIFY(!c->camera());
        FakePeer *peer = rig.engine.lastPeer();
        QCOMPARE(peer->transceivers.size(), size_t(2));
        QCOMPARE(peer->transceivers.at(1).kind, MediaKind::Video);
        QCOMPARE(peer->transceivers.at(1).direction, Direction::RecvOnly);
        const QStringList toChild = CallRig::texts(peer->childChannel);
        peer->openChannel();
        QTRY_COMPARE(toChild, QStringList { QStringLiteral("{\"video\":false,\"mic\":true}") });

        // An audio call has no video section at all.
        CallRig audioRig;
        auto audio = audioRig.make(false);
        audioRig.ringToReady(*audio);
        QCOMPARE(audioRig.engine.lastPeer()->transceivers.size(), size_t(1));
        QVERIFY(!audioRig.engine.requests.front().video);
    }

    // 55 seconds of ringing end the call with "noAnswer" and the relay end.
    void ringLimit()
    {
        CallRig rig;
        auto c = rig.make(false);
        run(c->start());
        rig.deliver(startedFor("s4"));
        rig.sent();
        rig.h.clock.advance(CallController::RingLimitMs - 1);
        QCOMPARE(c->phase(), CallPhase::ringing);
        rig.h.clock.advance(1);
        QTRY_COMPARE(c->phase(), CallPhase::failed);
        QCOMPARE(endKey(c->why()), QString(QStringLiteral("noAnswer")));
        QCOMPARE(CallRig::ops(rig.sent()), QStringList { QStringLiteral("end:s4") });
    }

    // What the child side ends, and a connection that fails.
    void endsFromTheOtherSide_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("why");
        QTest::newRow("child declines") << "device" << int(CallPhase::ended) << "declined";
        QTest::newRow("ended by parent elsewhere") << "parent" << int(CallPhase::ended) << "parent";
        QTest::newRow("network") << "failed" << int(CallPhase::failed) << "network";
    }
    void endsFromTheOtherSide()
    {
        QFETCH(QString, event);
        QFETCH(int, phase);
        QFETCH(QString, why);
        CallRig rig;
        auto c = rig.make(true);
        rig.ringToReady(*c);
        rig.sent();
        if (event == QLatin1String("failed"))
            rig.engine.lastPeer()->setState(PeerState::Failed);
        else
            rig.deliver(rcMessage("end", Json { { "sid", "s1" }, { "reason", event.toStdString() } }));
        QTRY_COMPARE(int(c->phase()), phase);
        QCOMPARE(endKey(c->why()), QString(why));
        QCOMPARE(CallRig::ops(rig.sent()),
            event == QLatin1String("failed") ? QStringList { QStringLiteral("end:s1") } : QStringList());
    }

    // A call given up before "started" ends the child's session once it
    // starts, within ten seconds, for an outgoing call as for an answer; a new
    // call to the device, or the controller going, cancels that wait.
    void lateStarted_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("outgoing, started in time") << false << 9000 << QStringList { QStringLiteral("end:late") };
        QTest::newRow("answering, started in time") << true << 2000 << QStringList { QStringLiteral("end:late") };
        QTest::newRow("started too late") << false << 10001 << QStringList();
    }
    void lateStarted()
    {
        QFETCH(bool, answering);
        QFETCH(int, delayMs);
        QFETCH(QStringList, expected);
        CallRig rig;
        auto c = rig.make(false, answering, answering ? std::optional(QStringLiteral("dial-1")) : std::nullopt);
        run(c->start());
        rig.sent();
        run(c->end());
        QCOMPARE(c->phase(), CallPhase::ended);
        QVERIFY(rig.sent().empty());
        rig.h.clock.advance(delayMs);
        rig.deliver(startedFor("late"));
        QCOMPARE(CallRig::ops(rig.sent()), expected);
        // Only once.
        rig.deliver(startedFor("late"));
        QVERIFY(rig.sent().empty());
    }

    void lateStartedWaitIsCancelled()
    {
        CallRig rig;
        auto first = rig.make(false);
        run(first->start());
        run(first->end());
        auto second = rig.make(false);
        run(second->start());
        rig.sent();
        rig.deliver(startedFor("s-new"));
        QVERIFY(rig.sent().empty()); // the new call's session is left alone
        QCOMPARE(second->phase(), CallPhase::ringing);
        QVERIFY(rig.engine.lastPeer());

        CallRig gone;
        auto third = gone.make(false);
        run(third->start());
        run(third->end());
        third.reset();
        gone.sent();
        gone.deliver(startedFor("s-gone"));
        QVERIFY(gone.sent().empty());
    }

    // Answering: no ringback, the dial's id in the start; no microphone ends
    // the session at once, and the relay end follows "started".
    void answering()
    {
        CallRig rig;
        auto c = rig.make(true, true, QStringLiteral("dial-7"));
        run(c->start());
        QCOMPARE(c->phase(), CallPhase::ringing);
        QVERIFY(!c->ringbackPlaying());
        const auto sent = rig.sent();
        QCOMPARE(sent.front()["answer"], "dial-7");

        CallRig denied;
        denied.engine.microphone = false;
        auto d = denied.make(false, true, QStringLiteral("dial-8"));
        run(d->start());
        QTRY_COMPARE(d->phase(), CallPhase::failed);
        QCOMPARE(endKey(d->why()), QString(QStringLiteral("noMedia")));
        QCOMPARE(CallRig::ops(denied.sent()), QStringList { QStringLiteral("start:") });
        denied.deliver(startedFor("s8"));
        QCOMPARE(CallRig::ops(denied.sent()), QStringList { QStringLiteral("end:s8") });
    }

    // Closing the screen while the computer still asks for the microphone
    // leaves nothing behind: no start, no open device, no notification.
    void disposeDuringCapture()
    {
        CallRig rig;
        rig.engine.holdCapture = true;
        auto c = rig.make(true);
        QSignalSpy changes(c.get(), &CallController::changed);
        auto starting = c->start();
        c->dispose();
        rig.engine.releaseCapture();
        run(std::move(starting));
        QVERIFY(rig.sent().empty());
        QCOMPARE(c->phase(), CallPhase::idle);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rig.engine.streams.size(), size_t(1));
        for (const auto &t : rig.engine.streams.front()->tracks)
            QVERIFY(t->isStopped());
        QVERIFY(!c->ringbackPlaying());
    }

    // Camera switch flips the preview's mirror only when it switched.
    void switchCamera()
    {
        CallRig rig;
        auto c = rig.make(true);
        rig.ringToReady(*c);
        c->switchCamera();
        QTRY_COMPARE(rig.engine.switches, 1);
        QVERIFY(c->frontCamera());
        rig.engine.cameras = 2;
        c->switchCamera();
        QTRY_VERIFY(!c->frontCamera());
        c->setSpeaker(true);
        QCOMPARE(rig.engine.speaker, std::vector<bool> { true });
    }
};

HVT_TEST_MAIN(TestCallSession)
#include "test_call_session.moc"
