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
#include "media/local_media.h"
#include "media/ring.h"
#include "media/rtc_engine.h"
#include "media/sound_player.h"
#include "media/video_frames.h"
#include "test_call_live.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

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
        QObject::connect(
            parent.get(), &RtcPeer::remoteTrack, parent.get(), [this](const RemoteTrack &t) { tracks.push_back(t); });
    }
    // Offer, answer; gives the offer.
    QString negotiate()
    {
        const SessionDescription offer = run(parent->createOffer(), 30000);
        run(parent->setLocalDescription(offer), 30000);
        std::optional<QString> answer;
        bool answered = false;
        child.answer(offer.sdp, [&](std::optional<QString> a) {
            answer = a;
            answered = true;
        });
        if (!waitUntil([&] { return answered; }, 30000) || !answer)
            return {};
        run(parent->setRemoteDescription(SessionDescription { QStringLiteral("answer"), *answer }), 30000);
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
        const StreamPtr stream = run(engine.getUserMedia(constraints), 30000);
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
        QCOMPARE(
            sdpProblems(offer, { QStringLiteral("audio"), QStringLiteral("video"), QStringLiteral("application") }),
            QStringList());
        QVERIFY(offer.contains(QStringLiteral("OPUS/48000/2")));
        QVERIFY(offer.contains(QStringLiteral("VP8/90000")));
        QVERIFY(!offer.contains(QStringLiteral("a=recvonly")));

        QVERIFY(waitUntil(
            [&] { return pair.child.receivedAudioPackets() > 20 && pair.child.receivedVideoPackets() > 10; }, 30000));
        QVERIFY(waitUntil([&] { return pair.parent->framesDecoded() >= 3; }, 30000));
        QCOMPARE(pair.tracks.size(), size_t(1));
        QCOMPARE(pair.tracks.front().kind, MediaKind::Video);
        QVERIFY(waitUntil([&] { return !stream->videoTracks().first()->preview()->frame().isNull(); }, 30000));
        QCOMPARE(stream->videoTracks().first()->preview()->size(), QSize(640, 480));

        // Switched off: nothing more goes out, and nothing was renegotiated.
        // A sender that still sends never leaves a second without a packet (50
        // audio packets and 20 pictures a second); what was already on its way
        // may arrive first, however slow the machine.
        const auto childPackets
            = [&] { return qint64(pair.child.receivedAudioPackets() + pair.child.receivedVideoPackets()); };
        run(audio->setActive(false));
        run(video->setActive(false));
        QVERIFY(waitUntilSteady(childPackets, 1000, 20000));
        const quint64 audioBefore = pair.child.receivedAudioPackets();
        const quint64 videoBefore = pair.child.receivedVideoPackets();
        run(audio->setActive(true));
        run(video->setActive(true));
        QVERIFY(waitUntil(
            [&] {
                return pair.child.receivedAudioPackets() > audioBefore + 20
                    && pair.child.receivedVideoPackets() > videoBefore + 5;
            },
            30000));

        // A disabled track stops its encoder for every sender; a detached
        // sender keeps its section and sends nothing.
        stream->audioTracks().first()->setEnabled(false);
        const auto audioPackets = [&] { return qint64(pair.child.receivedAudioPackets()); };
        QVERIFY(waitUntilSteady(audioPackets, 1000, 20000));
        const quint64 muted = pair.child.receivedAudioPackets();
        stream->audioTracks().first()->setEnabled(true);
        QVERIFY(waitUntil([&] { return pair.child.receivedAudioPackets() > muted + 20; }, 30000));
        run(audio->replaceTrack(nullptr));
        QVERIFY(!audio->track());
        QVERIFY(waitUntilSteady(audioPackets, 1000, 20000));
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
        const StreamPtr stream = run(engine.getUserMedia(constraints), 30000);
        QCOMPARE(stream->tracks.size(), 1);
        const TrackPtr camera = stream->videoTracks().first();
        Pair first(engine.createPeer(loopbackConfig()));
        Pair second(engine.createPeer(loopbackConfig()));
        first.parent->addTrack(camera, stream->id, Direction::SendOnly);
        second.parent->addTrack(camera, stream->id, Direction::SendOnly);
        QVERIFY(!first.negotiate().isEmpty());
        QVERIFY(!second.negotiate().isEmpty());
        QVERIFY(waitUntil(
            [&] { return first.child.receivedVideoPackets() > 10 && second.child.receivedVideoPackets() > 10; },
            30000));
        // The first peer goes; the second still gets the picture.
        first.parent->close();
        const quint64 before = second.child.receivedVideoPackets();
        QVERIFY(waitUntil([&] { return second.child.receivedVideoPackets() > before + 10; }, 30000));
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
        run(c.start(), 30000);
        QCOMPARE(c.phase(), call::CallPhase::ringing);
        QVERIFY(waitUntil([&] { return c.phase() == call::CallPhase::connected; }, 30000));
        QVERIFY(c.accepted());
        QVERIFY(c.connectedAt());
        QVERIFY(waitUntil([&] { return c.remoteShown(); }, 30000));
        QVERIFY(c.remoteVideo() && !c.remoteVideo()->frame().isNull());
        QVERIFY(c.peerVideo());
        QVERIFY(waitUntil([&] { return c.peer()->framesDecoded() >= 3; }, 30000));
        QCOMPARE(live.service->relay().sessionCount(), 1);
        run(c.end(), 30000);
        QCOMPARE(c.phase(), call::CallPhase::ended);
        QVERIFY(waitUntil([&] { return live.service->relay().sessionCount() == 0; }, 30000));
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
        QVERIFY(waitUntil([&] { return live.store->live().socket() != nullptr; }, 30000));
        settle();
        const QString id = live.service->dials().ring(CallPcId, true);
        QVERIFY(waitUntil([&] { return nav.depth() == 2; }, 30000));
        auto *incoming = qobject_cast<call::IncomingCallScreen *>(nav.topRoute()->page());
        QVERIFY(incoming);
        QCOMPARE(incoming->dialId(), id);
        QVERIFY(isRinging());
        incoming->answer(false);
        QVERIFY(waitUntil(
            [&] { return nav.depth() == 2 && qobject_cast<call::CallScreen *>(nav.topRoute()->page()); }, 30000));
        QVERIFY(!isRinging());
        auto *screen = qobject_cast<call::CallScreen *>(nav.topRoute()->page());
        QVERIFY(screen->call()->answering());
        QVERIFY(waitUntil([&] { return screen->call()->phase() == call::CallPhase::connected; }, 30000));
        // Leaving the page ends the call on the child.
        nav.pop();
        QVERIFY(waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return live.service->relay().sessionCount() == 0;
            },
            30000));
    }

    // The process's one sound output is asked for on the UI loop (a
    // microphone's echo canceller) and on streaming threads (a remote voice)
    // at the same moment: every caller gets the same output.
    void oneSoundOutputForEveryThread()
    {
        constexpr int Callers = 8;
        std::vector<std::shared_ptr<void>> held(Callers);
        std::atomic<int> waiting { Callers };
        std::vector<std::thread> callers;
        for (int i = 0; i < Callers; ++i)
            callers.emplace_back([&held, &waiting, i] {
                for (--waiting; waiting > 0;) { } // all ask at once
                held[size_t(i)] = audio_out::hold();
            });
        for (auto &t : callers)
            t.join();
        QVERIFY(held.front());
        for (const auto &h : held)
            QCOMPARE(h.get(), held.front().get());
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
