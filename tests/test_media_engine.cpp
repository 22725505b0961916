// The WebRTC engine on webrtcbin: the SDP it writes, the ICE settings it takes
// from the relay, data channels and video between two peers on 127.0.0.1, and
// descriptions made by another engine (a browser's) that it must accept.

#include "call/call_controller.h"
#include "camera/camera_controller.h"
#include "child_peer.h"
#include "files/files_controller.h"
#include "frame_stamp.h"
#include "hvt_gst/webrtc_glue.h"
#include "media/ice_config.h"
#include "media/link_watch.h"
#include "media/peer_connection.h"
#include "media/rtc_data_channel.h"
#include "media/video_frames.h"
#include "media/video_view.h"
#include "remote/remote_controller.h"
#include "rtc/talk_session.h"
#include "test_call_live.h"
#include "test_fixtures.h"
#include "test_main.h"
#include "test_media_support.h"
#include "webrtc_sdp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

using namespace hvt;
using namespace hvt::media;
using namespace hvt::testing;

namespace {

QString sdpFixture(const char *name)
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

// The parent's engine and the stand-in's child joined as the relay would:
// the offer, the child's answer, candidates both ways.
bool joinEngineToChild(PeerConnection &parent, fake::ChildPeer &child)
{
    QObject::connect(
        &child, &fake::ChildPeer::localCandidate, &parent, [&parent](const QString &c, const QString &mid, int mline) {
            parent.addIceCandidate(IceCandidate { c, mid.isEmpty() ? std::nullopt : std::optional(mid), mline });
        });
    QObject::connect(&parent, &PeerConnection::localCandidate, &child,
        [&child](const IceCandidate &c) { child.addCandidate(c.candidate, c.sdpMid, c.sdpMLineIndex); });
    const SessionDescription offer = run(parent.createOffer());
    run(parent.setLocalDescription(offer));
    struct Answer {
        bool done = false;
        std::optional<QString> sdp;
    };
    auto answer = std::make_shared<Answer>(); // the child may answer after a timeout here
    child.answer(offer.sdp, [answer](std::optional<QString> sdp) {
        answer->done = true;
        answer->sdp = std::move(sdp);
    });
    if (!waitUntil([&] { return answer->done; }, 20000) || !answer->sdp)
        return false;
    run(parent.setRemoteDescription(SessionDescription { QStringLiteral("answer"), *answer->sdp }));
    return true;
}

// The names of the process's threads, sorted: what a failure names.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    names.sort();
    return names;
}

// The SCTP library's timer thread is the whole process's, not a session's.
// GStreamer's SCTP elements stop it as their last association goes, unless a
// socket closed by then is not freed yet (the library then refuses to stop,
// and nobody asks again): under load it stays until a later association
// starts and ends, one thread at most.
const QString sctpTimer = QStringLiteral("SCTP timer");

// The threads a session could leave behind: all but the SCTP library's timer.
int sessionThreads()
{
    const QStringList names = threadNames();
    return int(names.size() - names.count(sctpTimer));
}

bool allTornDown()
{
    return gst::teardownsInFlight() == 0 && gst::liveWebrtcs() == 0;
}

// The start of a VP8 frame in an RTP packet, and whether it is a key frame
// (RFC 7741: the payload descriptor, then the frame's own header).
struct Vp8Start {
    bool start = false;
    bool key = false;
};
Vp8Start vp8Start(const guint8 *p, gsize size)
{
    if (size < 12)
        return {};
    gsize at = 12 + 4 * gsize(p[0] & 0x0f);
    if ((p[0] & 0x10) && size >= at + 4)
        at += 4 + 4 * gsize((p[at + 2] << 8) | p[at + 3]);
    if (size < at + 6)
        return {};
    const guint8 *d = p + at;
    const bool start = (d[0] & 0x10) && (d[0] & 0x07) == 0;
    gsize header = 1;
    if (d[0] & 0x80) {
        ++header;
        if (d[1] & 0x80)
            header += (d[2] & 0x80) ? 2 : 1;
        if (d[1] & 0x40)
            ++header;
        if (d[1] & 0x30)
            ++header;
    }
    if (size < at + header + 1)
        return {};
    return { start, start && !(d[header] & 0x01) };
}

// Loses one whole frame of the video the engine receives, where its
// depayloader would have seen it: the `lost`-th after the first key frame, so
// what follows builds on a frame that never came. Counts the frames that reach
// the depayloader whole from the first key frame on, and those between the
// loss and the next key frame; 30 frames after the loss nothing more passes,
// so that what was decoded can be counted against it.
struct FrameLoss : std::enable_shared_from_this<FrameLoss> {
    explicit FrameLoss(int lost)
        : lost(lost)
        , last(lost + 30)
    {
    }
    const int lost;
    const int last;
    std::atomic<int> sinceKey { -1 };
    std::atomic<int> passed { 0 };
    std::atomic<int> orphans { 0 };
    std::atomic<bool> keyAfterLoss { false };
    bool dropping = false; // streaming thread only

    // The probe holds the counts as long as the pipeline, which is taken down
    // after the test has moved on.
    using Ptr = std::shared_ptr<FrameLoss>;
    static void release(gpointer data) { delete static_cast<Ptr *>(data); }

    static GstPadProbeReturn onPacket(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        FrameLoss &loss = **static_cast<Ptr *>(data);
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
            return GST_PAD_PROBE_OK;
        const Vp8Start frame = vp8Start(map.data, map.size);
        gst_buffer_unmap(buffer, &map);
        if (frame.start) {
            if (loss.sinceKey < 0 && frame.key)
                loss.sinceKey = 0;
            else if (loss.sinceKey >= 0)
                ++loss.sinceKey;
            const int n = loss.sinceKey;
            loss.dropping = n == loss.lost || n > loss.last;
            if (n >= 0 && !loss.dropping) {
                if (n > loss.lost && frame.key)
                    loss.keyAfterLoss = true;
                ++loss.passed;
                if (n > loss.lost && !loss.keyAfterLoss)
                    ++loss.orphans;
            }
        }
        return loss.dropping ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }
    static void onPad(GstElement *, GstPad *pad, gpointer data)
    {
        if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onPacket, new Ptr(*static_cast<Ptr *>(data)), release);
    }
    void watch(PeerConnection &parent)
    {
        g_signal_connect_data(
            parent.nativeWebrtc(), "pad-added", G_CALLBACK(onPad), new Ptr(shared_from_this()),
            [](gpointer data, GClosure *) { release(data); }, GConnectFlags(0));
    }
};

} // namespace

class TestMediaEngine : public QObject {
    Q_OBJECT

    // `count` sessions at once, each with the child's picture and two channels
    // that carry a message, then all ended: false when one does not connect or
    // its teardown does not report.
    bool runSessions(int count)
    {
        std::vector<std::unique_ptr<PeerConnection>> parents;
        std::vector<std::unique_ptr<fake::ChildPeer>> children;
        std::vector<RtcDataChannel *> channels;
        std::vector<VideoFrames *> frames(size_t(count), nullptr);
        for (int i = 0; i < count; ++i) {
            parents.push_back(std::make_unique<PeerConnection>(loopback()));
            children.push_back(std::make_unique<fake::ChildPeer>(fake::ChildPeer::Options {}));
            PeerConnection &parent = *parents.back();
            parent.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8() });
            channels.push_back(parent.createDataChannel(QStringLiteral("ctl")));
            parent.createDataChannel(QStringLiteral("move"), DataChannelOptions::unreliable());
            connect(&parent, &PeerConnection::remoteVideo, this,
                [&frames, i](int, VideoFrames *f) { frames[size_t(i)] = f; });
            if (!joinEngineToChild(parent, *children.back())) {
                qWarning("session %d: the offer and answer were not exchanged", i);
                return false;
            }
        }
        int heard = 0;
        for (int i = 0; i < count; ++i) {
            fake::ChildPeer &child = *children[size_t(i)];
            if (!waitUntil([&] { return channels[size_t(i)]->isOpen() && child.channels().size() == 2; }, 30000)) {
                qWarning("session %d: its channels did not open", i);
                return false;
            }
            for (auto *c : child.channels())
                connect(c, &DataChannel::textReceived, this, [&heard] { ++heard; });
            channels[size_t(i)]->sendText(QStringLiteral("hello"));
        }
        const bool flowing = waitUntil(
            [&] {
                return heard == count && std::all_of(frames.begin(), frames.end(), [](VideoFrames *f) {
                    return f && f->framesDecoded() >= 3;
                });
            },
            30000);
        int down = 0;
        for (auto &p : parents)
            connect(p.get(), &PeerConnection::torndown, this, [&down] { ++down; });
        for (auto &c : children)
            connect(c.get(), &fake::ChildPeer::torndown, this, [&down] { ++down; });
        for (auto &p : parents)
            p->close();
        for (auto &c : children)
            c->close();
        const bool reported = waitUntil([&] { return down == 2 * count; }, 30000);
        if (!flowing || !reported)
            qWarning("%d of %d messages heard, frames %s; %d of %d pipelines down", heard, count,
                std::all_of(frames.begin(), frames.end(), [](VideoFrames *f) { return f && f->framesDecoded() >= 3; })
                    ? "flowing"
                    : "missing",
                down, 2 * count);
        return flowing && reported;
    }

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
        QTest::newRow("absent gives the default STUN")
            << QByteArray() << "stun://stun.l.google.com:19302" << QStringList() << 1;
        QTest::newRow("null gives the default STUN")
            << QByteArray("null") << "stun://stun.l.google.com:19302" << QStringList() << 1;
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
        QTest::newRow("remote control: video, data") << true << false << QStringList { "video", "application" };
        QTest::newRow("call: video, audio, data") << true << true << QStringList { "video", "audio", "application" };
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

        QVERIFY(waitUntil([&] { return files->isOpen() && move->isOpen() && childChannels.size() == 2; }, 30000));
        QCOMPARE(filesOpened.size(), 1);
        QVERIFY(waitUntil([&] { return parent.state() == PeerState::Connected; }, 30000));
        QVERIFY(files->isOrdered());
        QVERIFY(!move->isOrdered());
        // Channels open in any order on the other side.
        if (childChannels.at(0)->label() != QLatin1String("files"))
            std::swap(childChannels[0], childChannels[1]);
        QCOMPARE(childChannels.at(0)->label(), QStringLiteral("files"));
        QCOMPARE(childChannels.at(1)->label(), QStringLiteral("move"));
        // No subprotocol unless a session names one (a browser shows what it gets).
        QCOMPARE(childChannels.at(0)->protocol(), QString());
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
        QVERIFY(waitUntil([&] { return !texts.isEmpty() && !blobs.isEmpty(); }, 30000));
        QCOMPARE(texts, QStringList { QStringLiteral("héllo") });
        QCOMPARE(blobs.first(), block);

        QVERIFY(waitUntil([&] { return files->bufferedAmount() == 0; }, 30000));
        files->setBufferedAmountLowThreshold(1024);
        QSignalSpy low(files, &RtcDataChannel::bufferedAmountLow);
        // The first send takes the amount above the threshold whatever the
        // streaming thread does next, so the buffer draining past it is certain;
        // how much is still waiting when this line reads it is not.
        for (int i = 0; i < 64; ++i)
            QVERIFY(files->sendBinary(QByteArray(16384, char(i))));
        // It fires when the buffer drains past the threshold, on the UI loop.
        QVERIFY(waitUntil([&] { return !low.isEmpty() && files->bufferedAmount() <= 1024; }, 30000));

        // After close nothing more is reported, and the channels refuse to send.
        parent.close();
        QVERIFY(!files->isOpen());
        QVERIFY(!files->sendText(QStringLiteral("late")));
        const qsizetype statesAtClose = parentStates.size();
        QTest::qWait(200);
        QCOMPARE(parentStates.size(), statesAtClose);
    }

    // The child goes away mid-transfer: its network drops, so a data channel's
    // send waits inside the SCTP encoder for room that never comes. Ending
    // returns at once anyway (closed, or deleted without a close), and the
    // teardown reports back. The child's own end while it sends to a parent
    // that is still there (the stand-in's teardown) neither blocks nor crashes.
    void endingNeverWaitsOnAVanishedPeer_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("parent closes") << "close";
        QTest::newRow("parent deleted without a close") << "delete";
        QTest::newRow("child closes while it sends") << "child";
    }

    void endingNeverWaitsOnAVanishedPeer()
    {
        QFETCH(QString, who);
        QVERIFY(waitUntil(allTornDown, 20000));
        auto parent = std::make_unique<PeerConnection>(loopback());
        auto child = std::make_unique<fake::ChildPeer>(fake::ChildPeer::Options {});
        RtcDataChannel *files = parent->createDataChannel(QStringLiteral("files"));
        QVERIFY(joinEngineToChild(*parent, *child));
        QVERIFY(waitUntil([&] { return files->isOpen() && !child->channels().isEmpty(); }, 30000));
        QVERIFY(waitUntil([&] { return child->channels().first()->isOpen(); }, 30000));

        const QByteArray chunk(PeerConnection::maxMessageSize, 'x');
        QElapsedTimer clock;
        if (who == QLatin1String("child")) {
            gst::WebrtcChannel *sending = child->channels().first();
            for (int i = 0; i < 256; ++i)
                QVERIFY(sending->sendBinary(chunk));
            QSignalSpy childDown(child.get(), &fake::ChildPeer::torndown);
            clock.start();
            child->close();
            QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!sending->sendBinary(chunk));
            QVERIFY(waitUntil([&] { return childDown.size() == 1; }, 20000));
            parent.reset();
            child.reset();
            QVERIFY(waitUntil(allTornDown, 20000));
            return;
        }
        child->vanish();
        for (int i = 0; i < 256; ++i)
            QVERIFY(files->sendBinary(chunk));
        // Stuck: what waits to be sent no longer shrinks.
        QVERIFY(waitUntilSteady([&] { return files->bufferedAmount(); }, 500, 30000));
        QVERIFY(files->bufferedAmount() > 0);
        QSignalSpy parentDown(parent.get(), &PeerConnection::torndown);
        clock.start();
        if (who == QLatin1String("delete"))
            parent.reset();
        else
            parent->close();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        if (parent) {
            QVERIFY(!files->isOpen());
            QVERIFY(!files->sendBinary(chunk)); // refused at once, not queued
            QVERIFY(waitUntil([&] { return parentDown.size() == 1; }, 20000));
        }
        clock.restart();
        child.reset();
        QVERIFY(clock.elapsed() < 500);
        parent.reset();
        QVERIFY(waitUntil(allTornDown, 20000));
    }

    // A child that vanishes mid-session is noticed from the link alone: its
    // picture stops, what is sent to it is never acknowledged, or, on an idle
    // connection, the heartbeat it is given goes unanswered. The
    // connection goes Disconnected, then Failed, within ten seconds, and its
    // open channel reports closed and refuses to send.
    void vanishedPeerIsNoticed_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("transfer");
        QTest::newRow("its picture stops") << true << false;
        QTest::newRow("a transfer to it stalls") << false << true;
        QTest::newRow("an idle channel") << false << false;
    }

    void vanishedPeerIsNoticed()
    {
        QFETCH(bool, video);
        QFETCH(bool, transfer);
        PeerConnection parent(loopback());
        fake::ChildPeer child(fake::ChildPeer::Options {});
        if (video)
            parent.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8() });
        RtcDataChannel *files = parent.createDataChannel(QStringLiteral("files"));
        VideoFrames *frames = nullptr;
        connect(&parent, &PeerConnection::remoteVideo, this, [&](int, VideoFrames *f) { frames = f; });
        QElapsedTimer since;
        QList<QPair<PeerState, qint64>> states;
        connect(&parent, &PeerConnection::stateChanged, this, [&](PeerState s) {
            states.append({ s, since.isValid() ? since.elapsed() : -1 });
        });
        QSignalSpy closed(files, &DataChannel::closed);
        QVERIFY(joinEngineToChild(parent, child));
        QVERIFY(waitUntil([&] { return files->isOpen() && parent.state() == PeerState::Connected; }, 30000));
        if (video)
            QVERIFY(waitUntil([&] { return frames && frames->framesDecoded() >= 3; }, 30000));
        states.clear();
        // Idle: past the first heartbeats of its new association, the next
        // one of webrtcbin's own SCTP is half a minute away.
        if (!video && !transfer)
            QTest::qWait(3000);

        child.vanish();
        since.start();
        if (transfer)
            for (int i = 0; i < 32; ++i)
                QVERIFY(files->sendBinary(QByteArray(PeerConnection::maxMessageSize, 'x')));
        QVERIFY(waitUntil([&] { return parent.state() == PeerState::Failed; }, 20000));
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(0).first, PeerState::Disconnected);
        QCOMPARE(states.at(1).first, PeerState::Failed);
        qInfo("the child vanished: Disconnected after %lld ms, Failed after %lld ms", states.at(0).second,
            states.at(1).second);
        QVERIFY(states.at(0).second >= LinkWatch::QuietMs - 1000);
        QVERIFY(states.at(1).second <= 10000);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!files->isOpen());
        QVERIFY(!files->sendText(QStringLiteral("late")));
    }

    // A connection with nothing to say is not judged: an idle channel stays
    // open past the time a silent peer is given up.
    void anIdleConnectionStaysConnected()
    {
        PeerConnection parent(loopback());
        fake::ChildPeer child(fake::ChildPeer::Options {});
        RtcDataChannel *files = parent.createDataChannel(QStringLiteral("files"));
        QSignalSpy states(&parent, &PeerConnection::stateChanged);
        QVERIFY(joinEngineToChild(parent, child));
        QVERIFY(waitUntil([&] { return files->isOpen() && !child.channels().isEmpty(); }, 30000));
        QVERIFY(waitUntil([&] { return parent.state() == PeerState::Connected; }, 30000));
        QStringList heard;
        connect(child.channels().first(), &DataChannel::textReceived, this, [&](const QString &t) { heard << t; });
        QVERIFY(files->sendText(QStringLiteral("ls")));
        QVERIFY(waitUntil([&] { return !heard.isEmpty(); }, 30000));
        const qsizetype before = states.size();
        QTest::qWait(int(LinkWatch::GoneMs) + 1500);
        QCOMPARE(states.size(), before);
        QCOMPARE(parent.state(), PeerState::Connected);
        QVERIFY(files->isOpen());
    }

    // Closed connections leave nothing behind: after sessions with video and
    // channels, every teardown has reported, every webrtcbin is finalised and
    // the process has the threads it had before.
    void teardownLeavesNothingBehind()
    {
        // glib keeps up to two finished threads around for reuse; without them
        // the count shows only what the sessions left.
        g_thread_pool_set_max_unused_threads(0);
        QVERIFY(runSessions(1)); // GStreamer's process-wide threads start with the first
        QVERIFY(waitUntil(allTornDown, 20000));
        int threads = -1;
        QVERIFY(waitUntilSteady([&] { return threads = sessionThreads(); }, 1000, 20000));
        const QStringList before = threadNames();
        QVERIFY(runSessions(4));
        QVERIFY(waitUntil(allTornDown, 20000));
        // A streaming thread whose pipeline is gone goes back to GStreamer's
        // pool and ends there: under load (3 of these tests at once, load 30)
        // one was seen to take 20 s and more, twice in 1,500 runs, and to be
        // gone a few seconds later. A thread a session left would stay.
        QVERIFY2(waitUntil([&] { return sessionThreads() <= threads; }, 60000),
            qPrintable(QStringLiteral("%1 threads, %2 before: %3 (before: %4)")
                           .arg(sessionThreads())
                           .arg(threads)
                           .arg(threadNames().join(QStringLiteral(", ")), before.join(QStringLiteral(", ")))));
        QVERIFY(threadNames().count(sctpTimer) <= 1);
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
        QVERIFY(joinEngineToChild(parent, child));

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

    // The picture the view takes is the decoded frame itself, in one of the
    // few buffers the session's pool hands out again and again: no frame is
    // copied, nor allocated (and faulted in) afresh.
    void picturesStayInTheSessionsBuffers()
    {
        PeerConnection parent(loopback());
        fake::ChildPeer::Options options;
        options.screen = true;
        fake::ChildPeer child(options);
        parent.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8() });
        VideoFrames *frames = nullptr;
        connect(&parent, &PeerConnection::remoteVideo, this, [&](int, VideoFrames *f) { frames = f; });
        QVERIFY(joinEngineToChild(parent, child));
        QVERIFY(waitUntil([&] { return frames && frames->framesDecoded() >= 3; }, 15000));

        // Where each frame that reaches the sink lies; the probe goes with the
        // pipeline, whenever that is taken down.
        struct Seen {
            std::mutex lock;
            std::set<const void *> buffers;
        };
        const auto seen = std::make_shared<Seen>();
        gst::forEachElement(GST_BIN(parent.nativePipeline()), "appsink", [&](GstElement *sink) {
            GstPad *pad = gst_element_get_static_pad(sink, "sink");
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad *, GstPadProbeInfo *info, gpointer data) {
                    auto &s = **static_cast<std::shared_ptr<Seen> *>(data);
                    GstMapInfo map;
                    if (gst_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), &map, GST_MAP_READ)) {
                        std::lock_guard locked(s.lock);
                        s.buffers.insert(map.data);
                        gst_buffer_unmap(GST_PAD_PROBE_INFO_BUFFER(info), &map);
                    }
                    return GST_PAD_PROBE_OK;
                },
                new std::shared_ptr<Seen>(seen), [](gpointer p) { delete static_cast<std::shared_ptr<Seen> *>(p); });
            gst_object_unref(pad);
        });
        // Frames taken from here on came through the probe.
        const quint64 from = frames->framesDecoded() + 2;
        std::set<const void *> pictures;
        connect(frames, &VideoFrames::frameReady, this, [&] {
            if (frames->framesDecoded() > from)
                pictures.insert(frames->frame().constBits());
        });
        QVERIFY(waitUntil([&] { return frames->framesDecoded() > from + 60; }, 20000));
        QVERIFY(!pictures.empty());
        std::lock_guard locked(seen->lock);
        for (const void *picture : pictures)
            QVERIFY2(seen->buffers.count(picture), "a picture is a copy of its frame");
        QCOMPARE_LE(seen->buffers.size(), size_t(8));
    }

    // A frame lost on the way (the first delta frame of a session, or one
    // mid-stream): nothing that builds on it is decoded (it would show grey
    // blocks and a ghost of what moved), the child is asked for a key frame at
    // once instead of at its next regular one (every 60 frames), and the
    // picture goes on from there.
    void onlyWholeFramesAfterALoss_data()
    {
        QTest::addColumn<int>("lost");
        QTest::newRow("the first frame after the first key frame") << 1;
        QTest::newRow("mid-stream") << 20;
    }
    void onlyWholeFramesAfterALoss()
    {
        QFETCH(int, lost);
        PeerConnection parent(loopback());
        fake::ChildPeer::Options options;
        options.screen = true;
        fake::ChildPeer child(options);
        const auto held = std::make_shared<FrameLoss>(lost);
        const FrameLoss &loss = *held;
        held->watch(parent);
        parent.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8() });
        VideoFrames *frames = nullptr;
        connect(&parent, &PeerConnection::remoteVideo, this, [&](int, VideoFrames *f) { frames = f; });
        QVERIFY(joinEngineToChild(parent, child));
        QVERIFY(waitUntil([&] { return frames != nullptr; }, 15000));
        QList<std::optional<fake::FrameStamp>> shown;
        connect(frames, &VideoFrames::frameReady, this, [&] { shown << fake::readFrameStamp(frames->frame()); });
        QVERIFY(waitUntil([&] { return loss.sinceKey > loss.last; }, 20000));
        QVERIFY(waitUntilSteady([&] { return qint64(frames->framesDecoded()); }, 1000, 10000));

        const int decoded = int(frames->framesDecoded());
        QVERIFY2(decoded <= loss.passed - loss.orphans,
            qPrintable(QStringLiteral("%1 pictures from %2 frames, %3 of them between the loss and a key frame")
                           .arg(decoded)
                           .arg(loss.passed)
                           .arg(loss.orphans)));
        QVERIFY2(loss.keyAfterLoss && loss.orphans <= 25,
            qPrintable(QStringLiteral("%1 frames came and no key frame").arg(loss.orphans)));
        QVERIFY(!shown.isEmpty());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QVERIFY2(shown.at(i), qPrintable(QStringLiteral("picture %1 of %2 is not whole").arg(i).arg(shown.size())));
            if (i > 0)
                QCOMPARE_GT(shown.at(i)->frame, shown.at(i - 1)->frame);
        }
        // The picture went on after the loss.
        QCOMPARE_GT(decoded, lost);
    }

    // The channels each session kind opens, as the stand-in's child receives
    // them: the subprotocol travels in the channel's open message, which a
    // browser (the child apps) reads the same way. Remote control, files and
    // the camera open theirs with "sctp"; a call and talk with none.
    void sessionChannelsCarryTheirProtocol_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("channels"); // label=protocol, sorted
        QTest::newRow("remote control") << "remote" << QStringList { "ctl=sctp", "input=sctp", "move=sctp" };
        QTest::newRow("files") << "files" << QStringList { "files=sctp" };
        QTest::newRow("camera") << "camera" << QStringList { "cam=sctp" };
        QTest::newRow("call") << "call" << QStringList { "call=" };
        QTest::newRow("talk") << "talk" << QStringList { "talk=" };
    }
    void sessionChannelsCarryTheirProtocol()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, channels);
        LiveCall live;
        QStringList seen;
        connect(&live.service->relay(), &fake::RelayArea::childChannelOpened, this,
            [&seen](const QString &, const QString &label, const QString &protocol) {
                seen << label + QLatin1Char('=') + protocol;
            });
        const rtc::SessionContext context = rtc::SessionContext::of(*live.store);
        std::unique_ptr<rtc::Session> session;
        if (kind == QLatin1String("remote")) {
            auto rc = std::make_unique<remote::RemoteController>(context, live.device);
            rc->start();
            session = std::move(rc);
        } else if (kind == QLatin1String("files")) {
            auto files = std::make_unique<files::FilesController>(context, live.device);
            files->start();
            session = std::move(files);
        } else if (kind == QLatin1String("camera")) {
            auto camera = std::make_unique<camera::CameraController>(context, live.device);
            camera->start();
            session = std::move(camera);
        } else if (kind == QLatin1String("call")) {
            auto call = std::make_unique<call::CallController>(context, live.device, std::nullopt, false, false);
            run(call->start(), 30000);
            session = std::move(call);
        } else {
            auto talk = std::make_unique<rtc::TalkSession>(context, live.device);
            run(talk->start(), 30000);
            session = std::move(talk);
        }
        QVERIFY2(waitUntil([&] { return seen.size() >= channels.size(); }, 30000), qPrintable(seen.join(' ')));
        seen.sort();
        QCOMPARE(seen, channels);
        session->dispose();
    }

    // A browser's offer (data channel and video, made by headless Chromium on
    // 127.0.0.1): the engine takes it and answers with the same sections.
    void acceptsAnotherEnginesOffer()
    {
        const QString offer = sdpFixture("chromium_offer.sdp");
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
        const QString answer = sdpFixture("chromium_answer.sdp");
        PeerConnection peer(loopback());
        peer.addTransceiver(MediaKind::Video, Direction::RecvOnly, { Codec::vp8() });
        peer.createDataChannel(QStringLiteral("files"));
        const SessionDescription offer = run(peer.createOffer());
        QCOMPARE(sdpMids(offer.sdp), sdpMids(sdpFixture("engine_offer.sdp")));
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
