// The WebRTC engine on webrtcbin: the SDP it writes, the ICE settings it takes
// from the relay, data channels and video between two peers on 127.0.0.1, and
// descriptions made by another engine (a browser's) that it must accept.

#include "test_main.h"
#include "test_fixtures.h"
#include "child_peer.h"
#include "media/ice_config.h"
#include "media/peer_connection.h"
#include "media/rtc_data_channel.h"
#include "media/video_frames.h"
#include "media/video_view.h"
#include "test_media_support.h"
#include "webrtc_sdp.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::media;
using namespace hvt::testing;

namespace {

QString fixture(const char *name)
{
    QFile f(hvt::testing::fixturesDir() + QStringLiteral("/webrtc/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QString::fromUtf8(f.readAll());
}

PeerConfig loopback()
{
    PeerConfig config;
    config.loopbackOnly = true;
    return config;
}

} // namespace

class TestMediaEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setLoopbackOnly(true);
        PeerConnection probe(loopback());
        QVERIFY2(probe.isValid(), "GStreamer with webrtcbin, libnice, DTLS and SCTP is needed");
    }

    void iceServers_data()
    {
        QTest::addColumn<QByteArray>("ice");
        QTest::addColumn<QString>("stun");
        QTest::addColumn<QStringList>("turn");
        QTest::addColumn<int>("servers");
        QTest::newRow("absent gives the default STUN") << QByteArray() << "stun://stun.l.google.com:19302"
                                                       << QStringList() << 1;
        QTest::newRow("null gives the default STUN") << QByteArray("null") << "stun://stun.l.google.com:19302"
                                                     << QStringList() << 1;
        QTest::newRow("empty list means none") << QByteArray("[]") << "" << QStringList() << 0;
        QTest::newRow("stun with and without port")
            << QByteArray("[{\"urls\":\"stun:stun.example.org\"},{\"urls\":[\"stun:other.example.org:5000\"]}]")
            << "stun://stun.example.org:3478" << QStringList() << 2;
        QTest::newRow("turn with login, percent-encoded, transport kept")
            << QByteArray("[{\"urls\":[\"turn:turn.example.org:3478?transport=udp\",\"turns:turn.example.org\"],"
                          "\"username\":\"u@x\",\"credential\":\"p:w/d\"}]")
            << ""
            << QStringList { "turn://u%40x:p%3Aw%2Fd@turn.example.org:3478?transport=udp",
                   "turns://u%40x:p%3Aw%2Fd@turn.example.org:5349" }
            << 1;
        QTest::newRow("turn without login is left out")
            << QByteArray("[{\"urls\":\"turn:turn.example.org\"}]") << "" << QStringList() << 1;
        QTest::newRow("IPv6 host and junk entries")
            << QByteArray("[{\"urls\":\"stun:[2001:db8::1]:3479\"},{\"urls\":[]},5,{\"urls\":\"http://x\"}]")
            << "stun://[2001:db8::1]:3479" << QStringList() << 2;
    }

    void iceServers()
    {
        QFETCH(QByteArray, ice);
        QFETCH(QString, stun);
        QFETCH(QStringList, turn);
        QFETCH(int, servers);
        const Json parsed = ice.isEmpty() ? Json() : json::parse(ice);
        const auto fromRelay = iceServersFromRelay(ice.isEmpty() ? nullptr : &parsed);
        const QList<IceServer> effective = effectiveIceServers(fromRelay);
        QCOMPARE(effective.size(), servers);
        const WebrtcbinIce settings = toWebrtcbin(effective);
        QCOMPARE(settings.stunServer, stun);
        QCOMPARE(settings.turnServers, turn);
    }

    // The offers a session makes, checked against the rules other engines'
    // parsers apply; codecs appear by name and clock rate.
    void offerFollowsTheRules_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QStringList>("media");
        QTest::newRow("files: data only") << false << false << QStringList { "application" };
        QTest::newRow("remote control: video, data")
            << true << false << QStringList { "video", "application" };
        QTest::newRow("call: video, audio, data")
            << true << true << QStringList { "video", "audio", "application" };
    }

    void offerFollowsTheRules()
    {
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(QStringList, media);
        PeerConnection peer(loopback());
        if (video)
            QCOMPARE(peer.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8(), Codec::vp9() }), 0);
        if (audio)
            QVERIFY(peer.addTransceiver(MediaKind::Audio, Direction::SendRecv, { Codec::opus() }) >= 0);
        QVERIFY(peer.createDataChannel(QStringLiteral("files")));
        QVERIFY(peer.createDataChannel(QStringLiteral("move"), DataChannelOptions::unreliable()));
        const SessionDescription offer = run(peer.createOffer());
        QCOMPARE(offer.type, QStringLiteral("offer"));
        const QStringList problems = sdpProblems(offer.sdp, media);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(offer.sdp.contains(QLatin1String("a=max-message-size:65536")));
        if (video) {
            QVERIFY(offer.sdp.contains(QLatin1String("a=recvonly")));
            QVERIFY(offer.sdp.contains(QRegularExpression(QStringLiteral("a=rtpmap:\\d+ VP8/90000"))));
            QVERIFY(offer.sdp.contains(QRegularExpression(QStringLiteral("a=rtpmap:\\d+ VP9/90000"))));
        }
        if (audio) {
            QVERIFY(offer.sdp.contains(QLatin1String("a=sendrecv")));
            QVERIFY(offer.sdp.contains(QRegularExpression(QStringLiteral("a=rtpmap:\\d+ OPUS/48000/2"))));
        }
        run(peer.setLocalDescription(offer));
    }

    // Two engines on 127.0.0.1: an ordered and an unordered channel open on
    // both sides, messages of both kinds cross, the send buffer reports when
    // it drained, and candidates carry both the mid and the index.
    void dataChannelsOnLoopback()
    {
        PeerConnection parent(loopback());
        PeerConnection child(loopback());
        QSignalSpy parentStates(&parent, &PeerConnection::stateChanged);
        QList<RtcDataChannel *> childChannels;
        connect(&child, &PeerConnection::dataChannel, this,
            [&](RtcDataChannel *channel) { childChannels.append(channel); });
        RtcDataChannel *files = parent.createDataChannel(QStringLiteral("files"));
        DataChannelOptions unordered = DataChannelOptions::unreliable();
        unordered.ordered = false;
        RtcDataChannel *move = parent.createDataChannel(QStringLiteral("move"), unordered);
        QSignalSpy filesOpened(files, &DataChannel::opened);
        PeerLink link(parent, child);
        run(link.negotiate());

        QVERIFY(waitUntil([&] { return files->isOpen() && move->isOpen() && childChannels.size() == 2; }));
        QCOMPARE(filesOpened.size(), 1);
        QVERIFY(waitUntil([&] { return parent.state() == PeerState::Connected; }));
        QVERIFY(files->isOrdered());
        QVERIFY(!move->isOrdered());
        // Channels open in any order on the other side.
        if (childChannels.at(0)->label() != QLatin1String("files"))
            std::swap(childChannels[0], childChannels[1]);
        QCOMPARE(childChannels.at(0)->label(), QStringLiteral("files"));
        QCOMPARE(childChannels.at(1)->label(), QStringLiteral("move"));
        QVERIFY(childChannels.at(0)->isOrdered());
        QVERIFY(!childChannels.at(1)->isOrdered());
        QVERIFY(!link.sentToAnswerer.empty());
        for (const IceCandidate &c : link.sentToAnswerer) {
            QCOMPARE(c.sdpMid, std::optional<QString>(sdpMids(parent.localSdp()).value(*c.sdpMLineIndex)));
            QVERIFY(c.candidate.contains(QLatin1String(" 127.0.0.1 ")));
        }

        QStringList texts;
        QList<QByteArray> blobs;
        RtcDataChannel *childFiles = childChannels.at(0);
        connect(childFiles, &DataChannel::textReceived, this, [&](const QString &t) { texts << t; });
        connect(childFiles, &DataChannel::binaryReceived, this, [&](const QByteArray &b) { blobs << b; });
        QVERIFY(files->sendText(QStringLiteral("héllo")));
        const QByteArray block(PeerConnection::maxMessageSize, 'x');
        QVERIFY(files->sendBinary(block));
        QVERIFY(!files->sendBinary(block + 'y')); // larger than a peer accepts
        QVERIFY(waitUntil([&] { return !texts.isEmpty() && !blobs.isEmpty(); }));
        QCOMPARE(texts, QStringList { QStringLiteral("héllo") });
        QCOMPARE(blobs.first(), block);

        QVERIFY(waitUntil([&] { return files->bufferedAmount() == 0; }));
        files->setBufferedAmountLowThreshold(1024);
        QSignalSpy low(files, &RtcDataChannel::bufferedAmountLow);
        for (int i = 0; i < 64; ++i)
            files->sendBinary(QByteArray(16384, char(i)));
        QVERIFY(files->bufferedAmount() > 1024);
        // It fires each time the buffer drains past the threshold, on the UI loop.
        QVERIFY(waitUntil([&] { return !low.isEmpty() && files->bufferedAmount() <= 1024; }));

        // After close nothing more is reported, and the channels refuse to send.
        parent.close();
        QVERIFY(!files->isOpen());
        QVERIFY(!files->sendText(QStringLiteral("late")));
        const qsizetype statesAtClose = parentStates.size();
        QTest::qWait(200);
        QCOMPARE(parentStates.size(), statesAtClose);
    }

    // The child's test picture arrives as images of its size, and the view
    // reports that size.
    void remoteVideoReachesTheView()
    {
        PeerConnection parent(loopback());
        fake::ChildPeer child(fake::ChildPeer::Options {});
        parent.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8() });
        parent.createDataChannel(QStringLiteral("ctl"));
        VideoFrames *frames = nullptr;
        int videoSection = -1;
        connect(&parent, &PeerConnection::remoteVideo, this, [&](int mline, VideoFrames *f) {
            videoSection = mline;
            frames = f;
        });
        connect(&child, &fake::ChildPeer::localCandidate, &parent,
            [&](const QString &c, const QString &mid, int mline) {
                parent.addIceCandidate(IceCandidate { c, mid.isEmpty() ? std::nullopt : std::optional(mid), mline });
            });
        connect(&parent, &PeerConnection::localCandidate, &child,
            [&](const IceCandidate &c) { child.addCandidate(c.candidate, c.sdpMid, c.sdpMLineIndex); });
        const SessionDescription offer = run(parent.createOffer());
        run(parent.setLocalDescription(offer));
        std::optional<QString> answer;
        bool answered = false;
        child.answer(offer.sdp, [&](std::optional<QString> a) {
            answer = a;
            answered = true;
        });
        QVERIFY(waitUntil([&] { return answered; }));
        QVERIFY(answer);
        run(parent.setRemoteDescription(SessionDescription { QStringLiteral("answer"), *answer }));

        VideoView view;
        view.resize(640, 360);
        QSignalSpy sized(&view, &VideoView::videoSizeChanged);
        QVERIFY(waitUntil([&] { return frames != nullptr; }, 15000));
        QCOMPARE(videoSection, 0);
        view.setSource(frames);
        QVERIFY(waitUntil([&] { return frames->framesDecoded() >= 3 && !sized.isEmpty(); }, 15000));
        QCOMPARE(view.videoSize(), QSize(320, 240));
        QCOMPARE(sized.last().first().toSize(), QSize(320, 240));
        QCOMPARE(view.frameRect(), QRect(80, 0, 480, 360));
        QVERIFY(!frames->frame().isNull());
    }

    // A browser's offer (data channel and video, made by headless Chromium on
    // 127.0.0.1): the engine takes it and answers with the same sections.
    void acceptsAnotherEnginesOffer()
    {
        const QString offer = fixture("chromium_offer.sdp");
        PeerConnection peer(loopback());
        run(peer.setRemoteDescription(SessionDescription { QStringLiteral("offer"), offer }));
        const SessionDescription answer = run(peer.createAnswer());
        QCOMPARE(sdpMids(answer.sdp), sdpMids(offer));
        run(peer.setLocalDescription(answer));
        // Its mDNS candidates cannot be resolved here and are dropped; an
        // ordinary one is taken.
        peer.addIceCandidate(IceCandidate { QStringLiteral("candidate:1 1 udp 2122260223 "
                                                           "0b1e4c4e-7a9c-4d1e-9b2a-1f0e8d1c2b3a.local 54321 typ host"),
            sdpMids(offer).value(0), 0 });
        peer.addIceCandidate(
            IceCandidate { QStringLiteral("candidate:2 1 udp 2122260223 127.0.0.1 54322 typ host"), std::nullopt, 0 });
    }

    // The browser's answer to an offer of the engine (kept beside it): the
    // engine applies it to an offer of the same sections.
    void acceptsAnotherEnginesAnswer()
    {
        const QString answer = fixture("chromium_answer.sdp");
        PeerConnection peer(loopback());
        peer.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8() });
        peer.createDataChannel(QStringLiteral("files"));
        const SessionDescription offer = run(peer.createOffer());
        QCOMPARE(sdpMids(offer.sdp), sdpMids(fixture("engine_offer.sdp")));
        run(peer.setLocalDescription(offer));
        run(peer.setRemoteDescription(SessionDescription { QStringLiteral("answer"), answer }));
        QCOMPARE(sdpMids(answer), sdpMids(offer.sdp));
    }

    void refusesWhatIsNotSdp()
    {
        PeerConnection peer(loopback());
        bool threw = false;
        try {
            run(peer.setRemoteDescription(SessionDescription { QStringLiteral("answer"), QStringLiteral("hello") }));
        } catch (const MediaError &) {
            threw = true;
        }
        QVERIFY(threw);
    }
};

HVT_TEST_MAIN(TestMediaEngine)
#include "test_media_engine.moc"
