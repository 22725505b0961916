/*
 * Runs a WebRTC peer connection on a webrtcbin pipeline and turns GStreamer's callbacks into Qt
 * signals, coroutine results and channel events. The static callbacks in Impl read what they need
 * and post it through a bridge to the PeerConnection, whose handlers drop it once the connection
 * is closed. Each offer, answer or description set gets a number and a Deferred in the pending
 * map, which settle() or close() ends. The reported state joins webrtcbin's own state with the
 * verdict of the link watch. Failed is final, and only close() leads out of it.
 */
#include "media/peer_connection.h"

#include "media/deferred.h"
#include "media/gst_glue.h"
#include "media/link_watch.h"
#include "media/rtc_data_channel.h"
#include "media/video_frames.h"
#include "webrtc_sdp.h"

#include <QDebug>
#include <QHash>
#include <QTimer>

#include <map>

namespace hvt::media {

namespace {

using Bridge = gst::BridgePtr<PeerConnection>;

// The size create() announces in the SDP and the limit of the channel code must be one number, or
// peers would be told a limit the channels do not keep.
static_assert(PeerConnection::maxMessageSize == gst::WebrtcChannel::MaxMessageSize);

// The jitter buffer of a low-latency connection: enough to put loopback and
// LAN packets back in order, short enough not to be seen.
constexpr int LowLatencyJitterMs = 20;

// Remote candidate texts longer than this are not candidates.
constexpr qsizetype MaxCandidateLength = 1024;

// How often a connected link is judged.
constexpr int LinkCheckMs = 500;

// GStreamer's Closed becomes Disconnected: PeerState::Closed is kept for our own close(), which
// sets it directly, and all handlers here stop working once they see it.
PeerState fromGst(GstWebRTCPeerConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return PeerState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerState::Disconnected;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so the compiler
    // can warn when an enumerator is not handled.
    return PeerState::New;
}

GstWebRTCRTPTransceiverDirection toGst(Direction direction)
{
    switch (direction) {
    case Direction::SendRecv:
        return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    case Direction::SendOnly:
        return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
    case Direction::RecvOnly:
        return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    case Direction::Inactive:
        return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
    }
    return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
}

// The host of a candidate line: "candidate:f 1 UDP prio ADDRESS port typ host".
QString candidateAddress(const QString &candidate)
{
    // Counted by position: "candidate:1 1 UDP 99 abc.local 5000 typ host" has "abc.local" as field
    // 4. Repeated spaces are skipped so they do not shift the count; a line with fewer than five
    // fields gives an empty string.
    const QStringList fields = candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.size() > 4 ? fields.at(4) : QString();
}

} // namespace

// ------------------------------------------------------------------ Impl

struct PeerConnection::Impl {
    // Every GStreamer callback reaches the object through this; close() clears its target, so late
    // posts end there.
    Bridge bridge = std::make_shared<gst::Bridge<PeerConnection>>();
    // Outlives close() (bridge does not): the teardown reports back through it.
    Bridge teardownBridge = std::make_shared<gst::Bridge<PeerConnection>>();
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    bool valid = false;
    LinkWatch link;
    QTimer linkCheck;
    // Doubles as the index addTransceiver() returns, so each transceiver made outside it has to be
    // counted too, which takePayloadType() does.
    int transceivers = 0;
    // Dynamic RTP payload types start at 96. One counter serves the whole connection, so no two
    // codecs share a number.
    int nextPayload = 96;
    quint64 nextPromise = 0;
    // Operations waiting for webrtcbin, by the number given to their promise.
    std::map<quint64, Deferred<QString>> pending;
    // Channels by their GStreamer object; each holds a reference to it.
    QHash<void *, QPointer<RtcDataChannel>> channels;
    // The same channels in the order they appeared, which the hash does not keep; entries turn
    // null when a channel is deleted.
    QList<QPointer<RtcDataChannel>> channelOrder;

    // What a promise carries to its callback: an own share of the bridge and a number instead of a
    // pointer to the waiter, so a reply that comes after close() finds nothing to touch.
    struct PromiseData {
        Bridge bridge;
        quint64 id;
        const char *field; // "offer", "answer", or none for a description set
    };

    void build(const PeerConfig &config);
    void applyIce(const PeerConfig &config);
    void tuneForLowLatency();
    GstPromise *promise(quint64 id, const char *field);

    static void onConnectionState(GObject *webrtc, GParamSpec *, gpointer data);
    static void onIceState(GObject *webrtc, GParamSpec *, gpointer data);
    static void onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data);
    static void onPromise(GstPromise *promise, gpointer data);
};

// Leaves the object invalid when webrtcbin cannot be made; the public operations check isValid()
// before they use it. The servers, the latency and the callbacks are set up before the pipeline
// plays, so that no early event or setting is missed.
void PeerConnection::Impl::build(const PeerConfig &config)
{
    const gst::Webrtc made = gst::makeWebrtc(config.loopbackOnly, "media");
    pipeline = made.pipeline;
    webrtc = made.webrtc;
    valid = webrtc != nullptr;
    if (!webrtc)
        return;
    link.watch(pipeline);
    applyIce(config);
    if (config.lowLatency)
        tuneForLowLatency();
    gst::forwardPeer<PeerConnection>(webrtc, bridge,
        { &PeerConnection::onCandidate, &PeerConnection::onDataChannel, &PeerConnection::onChannelEvent });
    gst::connect(webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), bridge);
    gst::connect(webrtc, "notify::ice-connection-state", G_CALLBACK(onIceState), bridge);
    gst::connect(webrtc, "pad-added", G_CALLBACK(onPadAdded), bridge);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

void PeerConnection::Impl::applyIce(const PeerConfig &config)
{
    if (config.loopbackOnly)
        return; // no STUN or TURN server is reachable from 127.0.0.1, and none may be looked up
    const WebrtcbinIce settings = toWebrtcbin(config.iceServers);
    if (!settings.stunServer.isEmpty())
        g_object_set(webrtc, "stun-server", settings.stunServer.toUtf8().constData(), nullptr);
    // webrtcbin has one property for a STUN server but takes any number of TURN servers, one
    // signal for each.
    for (const QString &turn : settings.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
    }
}

void PeerConnection::Impl::tuneForLowLatency()
{
    // webrtcbin hands this to its jitter buffers. With drop-on-latency they discard the oldest
    // packets once they hold more than that time, so delay cannot build up.
    g_object_set(webrtc, "latency", guint(LowLatencyJitterMs), nullptr);
    gst::forEachElement(
        GST_BIN(webrtc), "rtpbin", [](GstElement *rtpbin) { g_object_set(rtpbin, "drop-on-latency", TRUE, nullptr); });
}

GstPromise *PeerConnection::Impl::promise(quint64 id, const char *field)
{
    // The promise owns the PromiseData and deletes it when its last reference goes.
    return gst_promise_new_with_change_func(
        onPromise, new PromiseData { bridge, id, field }, [](gpointer p) { delete static_cast<PromiseData *>(p); });
}

void PeerConnection::Impl::onPromise(GstPromise *promise, gpointer data)
{
    // Called by GStreamer when the promise changes. The reply is copied out of it here, because
    // both the promise and `d` may be gone by the time the posted function runs.
    const auto &d = *static_cast<PromiseData *>(data);
    const gst::Reply reply = gst::readReply(promise, d.field);
    const quint64 id = d.id;
    gst::post(d.bridge, [id, reply](PeerConnection &pc) { pc.settle(id, reply.ok, reply.text); });
    // The reference we made it with; webrtcbin holds its own while it works.
    // This also frees `d`.
    gst_promise_unref(promise);
}

void PeerConnection::Impl::onConnectionState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    const PeerState mapped = fromGst(state);
    gst::post(gst::dataOf<Bridge>(data), [mapped](PeerConnection &pc) { pc.onState(mapped); });
}

// A failed ICE check is final for the connection even when webrtcbin's overall
// state has not caught up.
void PeerConnection::Impl::onIceState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    // Only failure is taken from the ICE state; the other states arrive through connection-state.
    if (state != GST_WEBRTC_ICE_CONNECTION_STATE_FAILED)
        return;
    gst::post(gst::dataOf<Bridge>(data), [](PeerConnection &pc) { pc.onState(PeerState::Failed); });
}

void PeerConnection::Impl::onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data)
{
    // webrtcbin also adds sink pads, for what we send; only source pads carry remote media.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // The number in the pad's name is passed on as the media line: "src_1" gives 1. A pad named
    // otherwise is reported as -1.
    int mline = -1;
    const QString name = QString::fromUtf8(GST_PAD_NAME(pad));
    if (name.startsWith(QLatin1String("src_")))
        mline = name.mid(4).toInt();
    // Linked while the signal is still being handled, not in the posted function: data pushed into
    // a pad without a link fails the stream with a not-linked error. Without a tap there is no
    // video to report.
    std::shared_ptr<FrameTap> tap = glue::linkIncoming(webrtc, pad);
    if (!tap)
        return;
    gst::post(gst::dataOf<Bridge>(data), [mline, tap](PeerConnection &pc) { pc.onRemoteVideo(mline, tap); });
}

// ---------------------------------------------------------- PeerConnection

PeerConnection::PeerConnection(PeerConfig config, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    // Both targets are set before build(), because callbacks may post as soon as the pipeline
    // starts.
    d->bridge->target = this;
    d->teardownBridge->target = this;
    d->linkCheck.setInterval(LinkCheckMs);
    connect(&d->linkCheck, &QTimer::timeout, this, &PeerConnection::judgeLink);
    d->build(config);
}

PeerConnection::~PeerConnection()
{
    close();
}

bool PeerConnection::isValid() const
{
    return d->valid;
}

// Ends the connection once; later calls, the destructor's included, return at once. No
// stateChanged is emitted for it: the end shows through isClosed(), the rejected operations and,
// later, torndown.
void PeerConnection::close()
{
    if (m_state == PeerState::Closed)
        return;
    // Set first, so that code run by the rejections and releases below already sees a closed
    // connection and starts nothing new.
    m_state = PeerState::Closed;
    d->linkCheck.stop();
    d->bridge->target = nullptr; // whatever GStreamer still posts finds nobody
    // Taken out of the member before rejecting, since a waiter that resumes may come back into
    // this object while the loop runs.
    auto pending = std::exchange(d->pending, {});
    for (auto &[id, deferred] : pending)
        deferred.reject(QStringLiteral("closed"));
    for (const auto &channel : std::as_const(d->channelOrder))
        if (channel)
            channel->release();
    // Cleared along with the pipeline that contains it; the pipeline itself is handed to the
    // teardown.
    d->webrtc = nullptr;
    // Nothing here waits for the pipeline: a data channel's send may be stuck
    // on a peer that is gone, and the state change would wait for it.
    gst::teardown(std::exchange(d->pipeline, nullptr),
        [bridge = d->teardownBridge] { gst::post(bridge, [](PeerConnection &pc) { Q_EMIT pc.torndown(); }); });
}

// Returns null when the connection is invalid or closed or webrtcbin refuses. The channel is a
// child of this object.
RtcDataChannel *PeerConnection::createDataChannel(const QString &label, const DataChannelOptions &options)
{
    if (!isValid() || isClosed())
        return nullptr;
    // The values must have exactly the C types named by their GTypes, as they pass through
    // variable arguments; hence the gboolean cast. "negotiated" FALSE has the channel announced to
    // the peer in-band.
    GstStructure *settings = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN,
        gboolean(options.ordered), "protocol", G_TYPE_STRING, options.protocol.toUtf8().constData(), "negotiated",
        G_TYPE_BOOLEAN, FALSE, nullptr);
    // SCTP takes only one of the limits, so the retransmit count wins if both are set.
    // unreliable() sets it to 0: a lost message is never sent again. With neither, the channel is
    // reliable.
    if (options.maxRetransmits)
        gst_structure_set(settings, "max-retransmits", G_TYPE_INT, *options.maxRetransmits, nullptr);
    else if (options.maxPacketLifeTimeMs)
        gst_structure_set(settings, "max-packet-lifetime", G_TYPE_INT, *options.maxPacketLifeTimeMs, nullptr);
    GstWebRTCDataChannel *channel = nullptr;
    g_signal_emit_by_name(d->webrtc, "create-data-channel", label.toUtf8().constData(), settings, &channel);
    gst_structure_free(settings);
    if (!channel)
        return nullptr;
    gst::forwardChannel(d->bridge, channel, &PeerConnection::onChannelEvent);
    auto *wrapper = new RtcDataChannel(channel, this); // takes the reference create-data-channel gave
    d->channels.insert(channel, wrapper);
    d->channelOrder.append(wrapper);
    return wrapper;
}

// Returns the transceiver's index, counted from 0, or -1 on failure. The order of the codecs is
// kept in the caps, each with a payload number of its own: a first call with VP8 and VP9 takes 96
// and 97, a second with Opus takes 98 and returns 1.
int PeerConnection::addTransceiver(MediaKind kind, Direction direction, const QList<Codec> &codecs)
{
    if (!isValid() || isClosed())
        return -1;
    GstCaps *caps = gst_caps_new_empty();
    for (const Codec &codec : codecs) {
        GstStructure *s = gst_structure_new("application/x-rtp", "media", G_TYPE_STRING,
            kind == MediaKind::Video ? "video" : "audio", "encoding-name", G_TYPE_STRING,
            codec.name.toUpper().toUtf8().constData(), "clock-rate", G_TYPE_INT, codec.clockRate, "payload", G_TYPE_INT,
            d->nextPayload++, nullptr);
        // For audio the channel count goes out as the encoding parameter, the "2" in
        // "OPUS/48000/2".
        if (codec.channels > 0)
            gst_structure_set(
                s, "encoding-params", G_TYPE_STRING, QByteArray::number(codec.channels).constData(), nullptr);
        gst_caps_append_structure(caps, s);
    }
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_signal_emit_by_name(d->webrtc, "add-transceiver", toGst(direction), caps, &transceiver);
    gst_caps_unref(caps);
    if (!transceiver)
        return -1;
    // The signal returns a reference of our own; webrtcbin keeps the transceiver alive without it.
    gst_object_unref(transceiver);
    return d->transceivers++;
}

void *PeerConnection::nativePipeline() const
{
    // Null from close() on, so that nobody adds elements to a pipeline being torn down.
    return isClosed() ? nullptr : d->pipeline;
}

void *PeerConnection::nativeWebrtc() const
{
    return isClosed() ? nullptr : d->webrtc;
}

int PeerConnection::takePayloadType()
{
    // For a sender that brings its own payloader: it counts as a transceiver here, so the indexes
    // of addTransceiver() stay in step.
    ++d->transceivers;
    return d->nextPayload++;
}

QList<RtcDataChannel *> PeerConnection::dataChannels() const
{
    QList<RtcDataChannel *> out;
    for (const auto &c : std::as_const(d->channelOrder))
        if (c)
            out.append(c);
    return out;
}

QCoro::Task<SessionDescription> PeerConnection::createOffer()
{
    return create(true);
}

QCoro::Task<SessionDescription> PeerConnection::createAnswer()
{
    return create(false);
}

// Being a coroutine, it delivers its exception to whoever awaits the task, not to the plain call.
QCoro::Task<SessionDescription> PeerConnection::create(bool offer)
{
    if (!isValid() || isClosed())
        throw MediaError("the peer connection is closed");
    const quint64 id = ++d->nextPromise;
    Deferred<QString> result;
    // Entered before the signal is emitted, so that the reply finds it however soon it comes.
    d->pending.emplace(id, result);
    const char *field = offer ? "offer" : "answer";
    g_signal_emit_by_name(d->webrtc, offer ? "create-offer" : "create-answer", nullptr, d->promise(id, field));
    QString sdp = co_await result;
    // Browsers refuse messages above what the other side declared; say it.
    sdp = withMaxMessageSize(sdp, maxMessageSize);
    co_return SessionDescription { QString::fromLatin1(field), sdp };
}

QCoro::Task<void> PeerConnection::setLocalDescription(SessionDescription description)
{
    return describe(true, std::move(description));
}

QCoro::Task<void> PeerConnection::setRemoteDescription(SessionDescription description)
{
    return describe(false, std::move(description));
}

// Shared by both directions; the promise has no field to read, as a description set replies only
// with success or an error.
QCoro::Task<void> PeerConnection::describe(bool local, SessionDescription description)
{
    if (!isValid() || isClosed())
        throw MediaError("the peer connection is closed");
    GstWebRTCSDPType type;
    if (description.type == QLatin1String("offer"))
        type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (description.type == QLatin1String("answer"))
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else
        throw MediaError("unsupported description type");
    // Parsed before the text is stored, so text that is not SDP leaves the earlier description in
    // place. It is stored before the wait, because candidates that arrive meanwhile are matched
    // against it.
    GstWebRTCSessionDescription *gstDescription = gst::parseDescription(type, description.sdp);
    if (!gstDescription)
        throw MediaError("the description is not SDP");
    (local ? m_localSdp : m_remoteSdp) = description.sdp;
    const quint64 id = ++d->nextPromise;
    Deferred<QString> result;
    d->pending.emplace(id, result);
    g_signal_emit_by_name(
        d->webrtc, local ? "set-local-description" : "set-remote-description", gstDescription, d->promise(id, nullptr));
    // The signal does not take the description over, so it is freed here, without waiting for the
    // reply.
    gst_webrtc_session_description_free(gstDescription);
    co_await result;
}

void PeerConnection::settle(quint64 id, bool ok, const QString &sdpOrError)
{
    // An unknown number belongs to an operation already ended, and is ignored.
    auto it = d->pending.find(id);
    if (it == d->pending.end())
        return;
    // Copied and erased before it is completed: the resumed waiter may start another operation or
    // close the connection, which changes the map.
    Deferred<QString> deferred = it->second;
    d->pending.erase(it);
    if (ok)
        deferred.resolve(sdpOrError);
    else
        deferred.reject(sdpOrError);
}

QCoro::Task<void> PeerConnection::applyAnswer(QString sdp)
{
    SessionDescription answer { QStringLiteral("answer"), std::move(sdp) };
    return setRemoteDescription(std::move(answer));
}

void PeerConnection::applyCandidate(const IceCandidate &candidate)
{
    addIceCandidate(candidate);
}

// Finds the media section of a remote candidate. The mid goes first and is looked up in the remote
// description, then in ours: with mids "audio" and "video", "video" gives 1. The index counts only
// when no mid is given, and must lie within the longer of the two descriptions: with two sections,
// 2 is refused.
std::optional<int> PeerConnection::mlineFor(const IceCandidate &candidate) const
{
    const QStringList remote = sdpMids(m_remoteSdp);
    const QStringList local = sdpMids(m_localSdp);
    const qsizetype sections = std::max(remote.size(), local.size());
    if (candidate.sdpMid && !candidate.sdpMid->isEmpty()) {
        qsizetype index = remote.indexOf(*candidate.sdpMid);
        if (index < 0)
            index = local.indexOf(*candidate.sdpMid);
        if (index >= 0)
            return int(index);
        return std::nullopt; // a mid that names no section is an error, not a hint
    }
    if (candidate.sdpMLineIndex && *candidate.sdpMLineIndex >= 0 && *candidate.sdpMLineIndex < sections)
        return *candidate.sdpMLineIndex;
    return std::nullopt;
}

void PeerConnection::addIceCandidate(const IceCandidate &candidate)
{
    if (!isValid() || isClosed())
        return;
    // Accepts the SDP attribute form too: "a=candidate:..." loses its first two characters. The
    // empty text that marks the end of the candidates is dropped by the next check.
    QString text = candidate.candidate.trimmed();
    if (text.startsWith(QLatin1String("a=")))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > MaxCandidateLength || !text.startsWith(QLatin1String("candidate:")))
        return;
    if (candidateAddress(text).endsWith(QLatin1String(".local"), Qt::CaseInsensitive))
        return; // libnice cannot resolve mDNS names; the peer's checks still reach us
    const auto mline = mlineFor(candidate);
    if (!mline)
        return;
    g_signal_emit_by_name(d->webrtc, "add-ice-candidate", guint(*mline), text.toUtf8().constData());
}

void PeerConnection::onCandidate(int mline, const QString &candidate)
{
    if (isClosed())
        return;
    IceCandidate out;
    out.candidate = candidate;
    out.sdpMLineIndex = mline;
    // value() gives an empty string for an index outside the list, and the candidate then goes out
    // with its index alone.
    const QString mid = sdpMids(m_localSdp).value(mline);
    if (!mid.isEmpty())
        out.sdpMid = mid;
    Q_EMIT localCandidate(out);
}

void PeerConnection::onState(PeerState state)
{
    if (isClosed())
        return;
    // webrtcbin's word is kept apart from m_state, so that a later check can return to it when the
    // link watch no longer objects.
    m_linkState = state;
    // The timer starts with the first Connected and runs on through Disconnected, until failure or
    // close.
    if (state == PeerState::Connected && !d->linkCheck.isActive())
        d->linkCheck.start();
    judgeLink();
}

// webrtcbin's word, and what the link watch adds to it once connected.
void PeerConnection::judgeLink()
{
    if (isClosed())
        return;
    PeerState next = m_linkState;
    // A running timer means the link was up once; before that, silence proves nothing and the
    // watch is not asked. Gone fails the connection whatever webrtcbin says, while Quiet only
    // lowers Connected to Disconnected. As m_linkState stays Connected, the next check after
    // traffic returns can report Connected again.
    if (d->linkCheck.isActive() && next != PeerState::Failed) {
        const LinkWatch::Verdict verdict = d->link.verdict();
        if (verdict == LinkWatch::Verdict::Gone)
            next = PeerState::Failed;
        else if (verdict == LinkWatch::Verdict::Quiet && next == PeerState::Connected)
            next = PeerState::Disconnected;
        if (next != PeerState::Failed)
            d->link.keepAlive();
    }
    // Channels of an association that ended, or of a peer given up, carry
    // nothing more; webrtcbin would keep them open while data waits in them.
    const bool channelsEnd = next == PeerState::Failed || d->link.associationClosed();
    // A slot on stateChanged may delete or close this object, so both are checked before the
    // members are used again.
    const QPointer<PeerConnection> self(this);
    setState(next);
    if (self && channelsEnd && !isClosed())
        closeChannelsLocally();
}

void PeerConnection::setState(PeerState state)
{
    // Repeated states are not reported, and nothing replaces Failed here, so a late Connected
    // cannot revive a connection already given up.
    if (isClosed() || state == m_state || m_state == PeerState::Failed)
        return;
    m_state = state;
    if (state == PeerState::Failed)
        d->linkCheck.stop();
    Q_EMIT stateChanged(state);
}

void PeerConnection::closeChannelsLocally()
{
    // Works on a copy, and looks at the channel and the connection on each round, because a slot
    // told of one closed channel may delete others, add some or close the connection.
    const auto channels = d->channelOrder;
    for (const auto &channel : channels)
        if (channel && channel->isOpen() && !isClosed())
            channel->deliver(RtcDataChannel::Close, {});
}

void PeerConnection::onDataChannel(void *gstChannel)
{
    if (isClosed()) {
        // The channel arrives with a reference for us. Normally the wrapper takes it; with no
        // wrapper made, it has to be given back here.
        gst_object_unref(gstChannel);
        return;
    }
    auto *wrapper = new RtcDataChannel(gstChannel, this);
    d->channels.insert(gstChannel, wrapper);
    d->channelOrder.append(wrapper);
    // Its "open" may have come before this object was listening.
    const bool open = wrapper->adoptOpenState();
    // The channel is announced before it is said to be open, so that a receiver can connect to
    // opened() first.
    Q_EMIT dataChannel(wrapper);
    if (open)
        Q_EMIT wrapper->opened();
}

void PeerConnection::onChannelEvent(void *gstChannel, int kind, const QByteArray &bytes)
{
    if (isClosed())
        return;
    // An unknown or deleted channel gives a null pointer, and its event is dropped.
    if (const QPointer<RtcDataChannel> channel = d->channels.value(gstChannel))
        channel->deliver(kind, bytes);
}

void PeerConnection::onRemoteVideo(int mline, const std::shared_ptr<FrameTap> &tap)
{
    if (isClosed())
        return;
    // The frames object is a child of this connection and is deleted with it at the latest.
    auto *frames = new VideoFrames(tap, this);
    Q_EMIT remoteVideo(mline, frames);
}

} // namespace hvt::media
