// The engine's send path against the stand-in's child peer on 127.0.0.1:
// test patterns are captured, encoded once and sent; a sender switched off
// sends nothing without a new offer; one encoded track feeds two peers; the
// child's sound and picture come back. Also the process-wide ring.

#include "test_main.h"
#include "test_media_support.h"

#include "call/call_screen.h"
#include "call/incoming_calls.h"
#include "child_calls.h"
#include "child_peer.h"
#include "kit/navigator.h"
#include "test_call_live.h"
#include "media/ring.h"
#include "media/rtc_engine.h"
#include "media/sound_player.h"
#include "media/video_frames.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::media;
using namespace hvt::testing;

namespace {

PeerConfig loopbackConfig()
{
    PeerConfig config;
    config.loopbackOnly = true;
    return config;
}

// A parent peer and a child peer joined directly, as the relay would.
struct Pair {
    explicit Pair(std::unique_ptr<RtcPeer> p)
        : parent(std::move(p))
        , child(fake::ChildPeer::Options {})
    {
        QObject::connect(&child, &fake::ChildPeer::localCandidate, parent.get(),
            [this](const QString &c, const QString &mid, int mline) {
                parent->addIceCandidate(IceCandidate { c, mid.isEmpty() ? std::nullopt : std::optional(mid), mline });
            });
        QObject::connect(parent.get(), &RtcPeer::localCandidate, &child,
            [this](const IceCandidate &c) { child.addCandidate(c.candidate, c.sdpMid, c.sdpMLineIndex); });
        QObject::connect(parent.get(), &RtcPeer::remoteTrack, parent.get(), [this](const RemoteTrack &t) { tracks.push_back(t); });
    }
    // Offer, answer; gives the offer.
    QString negotiate()
    {
        const SessionDescription offer = run(parent->createOffer());
        run(parent->setLocalDescription(offer));
        std::optional<QString> answer;
        bool answered = false;
        child.answer(offer.sdp, [&](std::optional<QString> a) {
            answer = a;
            answered = true;
        });
        if (!waitUntil([&] { return answered; }) || !answer)
            return {};
        run(parent->setRemoteDescription(SessionDescription { QStringLiteral("answer"), *answer }));
        return offer.sdp;
    }

    std::unique_ptr<RtcPeer> parent;
    fake::ChildPeer child;
    std::vector<RemoteTrack> tracks;
};

} // namespace

class TestMediaSend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setLoopbackOnly(true);
        setDeviceMode(DeviceMode::Test);
    }

    // Microphone and camera (test patterns) go out on send-and-receive
    // sections the child can answer; the child's picture and sound come back
    // and its frames are counted as decoded.
    void callMediaBothWays()
    {
        RtcEngine &engine = RtcEngine::system();
        MediaConstraints constraints;
        constraints.video = true;
        const StreamPtr stream = run(engine.getUserMedia(constraints));
        QCOMPARE(stream->audioTracks().size(), 1);
        QCOMPARE(stream->videoTracks().size(), 1);
        QVERIFY(stream->videoTracks().first()->preview());

        Pair pair(engine.createPeer(loopbackConfig()));
        RtpSender *audio = pair.parent->addTrack(stream->audioTracks().first(), stream->id, Direction::SendRecv);
        RtpSender *video = pair.parent->addTrack(stream->videoTracks().first(), stream->id, Direction::SendRecv);
        QVERIFY(audio && video);
        QCOMPARE(audio->track(), stream->audioTracks().first());
        pair.parent->createDataChannel(QStringLiteral("call"));
        const QString offer = pair.negotiate();
        QVERIFY(!offer.isEmpty());
        QCOMPARE(sdpProblems(offer, { QStringLiteral("audio"), QStringLiteral("video"), QStringLiteral("application") }),
            QStringList());
        QVERIFY(offer.contains(QStringLiteral("OPUS/48000/2")));
        QVERIFY(offer.contains(QStringLiteral("VP8/90000")));
        QVERIFY(!offer.contains(QStringLiteral("a=recvonly")));

        QVERIFY(waitUntil([&] { return pair.child.receivedAudioPackets() > 20 && pair.child.receivedVideoPackets() > 10; }, 20000));
        QVERIFY(waitUntil([&] { return pair.parent->framesDecoded() >= 3; }, 20000));
        QCOMPARE(pair.tracks.size(), size_t(1));
        QCOMPARE(pair.tracks.front().kind, MediaKind::Video);
        QVERIFY(waitUntil([&] { return !stream->videoTracks().first()->preview()->frame().isNull(); }));
        QCOMPARE(stream->videoTracks().first()->preview()->size(), QSize(640, 480));

        // Switched off: nothing more goes out, and nothing was renegotiated.
        run(audio->setActive(false));
        run(video->setActive(false));
        QTest::qWait(400);
        const quint64 audioBefore = pair.child.receivedAudioPackets();
        const quint64 videoBefore = pair.child.receivedVideoPackets();
        QTest::qWait(800);
        QVERIFY(pair.child.receivedAudioPackets() <= audioBefore + 2);
        QVERIFY(pair.child.receivedVideoPackets() <= videoBefore + 2);
        run(audio->setActive(true));
        run(video->setActive(true));
        QVERIFY(waitUntil([&] {
            return pair.child.receivedAudioPackets() > audioBefore + 20 && pair.child.receivedVideoPackets() > videoBefore + 5;
        }, 10000));

        // A disabled track stops its encoder for every sender; a detached
        // sender keeps its section and sends nothing.
        stream->audioTracks().first()->setEnabled(false);
        QTest::qWait(400);
        const quint64 muted = pair.child.receivedAudioPackets();
        QTest::qWait(800);
        QVERIFY(pair.child.receivedAudioPackets() <= muted + 2);
        stream->audioTracks().first()->setEnabled(true);
        QVERIFY(waitUntil([&] { return pair.child.receivedAudioPackets() > muted + 20; }, 10000));
        run(audio->replaceTrack(nullptr));
        QVERIFY(!audio->track());
        QTest::qWait(400);
        const quint64 detached = pair.child.receivedAudioPackets();
        QTest::qWait(800);
        QVERIFY(pair.child.receivedAudioPackets() <= detached + 2);
        pair.parent->close();
        stream->stopAll();
        QVERIFY(stream->audioTracks().first()->isStopped());
    }

    // One encoded camera feeds two peers at once (a group call's mesh).
    void oneEncoderFeedsTwoPeers()
    {
        RtcEngine &engine = RtcEngine::system();
        MediaConstraints constraints;
        constraints.audio = false;
        constraints.video = true;
        const StreamPtr stream = run(engine.getUserMedia(constraints));
        QCOMPARE(stream->tracks.size(), 1);
        const TrackPtr camera = stream->videoTracks().first();
        Pair first(engine.createPeer(loopbackConfig()));
        Pair second(engine.createPeer(loopbackConfig()));
        first.parent->addTrack(camera, stream->id, Direction::SendOnly);
        second.parent->addTrack(camera, stream->id, Direction::SendOnly);
        QVERIFY(!first.negotiate().isEmpty());
        QVERIFY(!second.negotiate().isEmpty());
        QVERIFY(waitUntil([&] { return first.child.receivedVideoPackets() > 10 && second.child.receivedVideoPackets() > 10; }, 20000));
        // The first peer goes; the second still gets the picture.
        first.parent->close();
        const quint64 before = second.child.receivedVideoPackets();
        QVERIFY(waitUntil([&] { return second.child.receivedVideoPackets() > before + 10; }, 10000));
        second.parent->close();
        stream->stopAll();
    }

    // One call end to end with the stand-in's child: ringing, the child's
    // state on the channel, connected, its picture shown, our sound and
    // picture received by the child, and the end.
    void loopbackCall()
    {
        LiveCall live;
        QVERIFY(!live.device.id.isEmpty());
        call::CallController c(rtc::SessionContext::of(*live.store), live.device, std::nullopt, false, true);
        run(c.start());
        QCOMPARE(c.phase(), call::CallPhase::ringing);
        QVERIFY(waitUntil([&] { return c.phase() == call::CallPhase::connected; }, 20000));
        QVERIFY(c.accepted());
        QVERIFY(c.connectedAt());
        QVERIFY(waitUntil([&] { return c.remoteShown(); }, 20000));
        QVERIFY(c.remoteVideo() && !c.remoteVideo()->frame().isNull());
        QVERIFY(c.peerVideo());
        QVERIFY(waitUntil([&] { return c.peer()->framesDecoded() >= 3; }, 10000));
        QCOMPARE(live.service->relay().sessionCount(), 1);
        run(c.end());
        QCOMPARE(c.phase(), call::CallPhase::ended);
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 0; }));
    }

    // A demo child calls: the incoming page rings, "Audio only" answers, and
    // the call connects with the stand-in's child as an answer to its dial.
    void answerStandInDial()
    {
        LiveCall live;
        Navigator nav;
        nav.setRootPage(new QWidget);
        call::IncomingCalls calls(rtc::SessionContext::of(*live.store), [&nav] { return &nav; });
        calls.start();
        QVERIFY(waitUntil([&] { return live.store->liveSocket() != nullptr; }, 5000));
        settle();
        const QString id = live.service->dials().ring(CallPcId, true);
        QVERIFY(waitUntil([&] { return nav.depth() == 2; }, 10000));
        auto *incoming = qobject_cast<call::IncomingCallScreen *>(nav.topRoute()->page());
        QVERIFY(incoming);
        QCOMPARE(incoming->dialId(), id);
        QVERIFY(isRinging());
        incoming->answer(false);
        QVERIFY(waitUntil([&] { return nav.depth() == 2 && qobject_cast<call::CallScreen *>(nav.topRoute()->page()); }));
        QVERIFY(!isRinging());
        auto *screen = qobject_cast<call::CallScreen *>(nav.topRoute()->page());
        QVERIFY(screen->call()->answering());
        QVERIFY(waitUntil([&] { return screen->call()->phase() == call::CallPhase::connected; }, 20000));
        // Leaving the page ends the call on the child.
        nav.pop();
        QVERIFY(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return live.service->relay().sessionCount() == 0;
        }, 10000));
    }

    // The packaged tones are WAV files the player takes.
    void packagedTonesPlay()
    {
        SoundPlayer player;
        player.setLoop(true);
        QVERIFY(player.play(ringbackResource));
        QVERIFY(player.isPlaying());
        QTest::qWait(100);
        player.stop();
        QVERIFY(!player.isPlaying());
        QVERIFY(player.play(incomingRingResource));
        QVERIFY(!player.play(QStringLiteral(":/sounds/none.wav")));
        QVERIFY(!player.isPlaying());
    }

    // One ring for the process: a second start does nothing, any key silences
    // it without taking the key, and so does the channel's "silence".
    void ringIsProcessWide()
    {
        const int starts = ringStartCount();
        run(playIncomingRing());
        QVERIFY(isRinging());
        QCOMPARE(ringStartCount(), starts + 1);
        run(playIncomingRing());
        QCOMPARE(ringStartCount(), starts + 1);

        QLineEdit field;
        field.show();
        field.setFocus();
        QTest::keyClick(&field, Qt::Key_A);
        QVERIFY(!isRinging());
        QCOMPARE(field.text(), QStringLiteral("a"));

        run(playIncomingRing());
        QVERIFY(isRinging());
        ringChannelCall(QStringLiteral("other"));
        QVERIFY(isRinging());
        ringChannelCall(QStringLiteral("silence"));
        QVERIFY(!isRinging());

        // Stopped while setting up: it never starts playing.
        const int before = ringStartCount();
        auto ringing = playIncomingRing();
        stopRing();
        run(std::move(ringing));
        QVERIFY(!isRinging());
        QCOMPARE(ringStartCount(), before);
    }
};

HVT_TEST_MAIN(TestMediaSend)
#include "test_media_send.moc"
