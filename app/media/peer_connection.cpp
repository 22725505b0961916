#include "media/peer_connection.h"

#include "media/deferred.h"
#include "media/gst_glue.h"
#include "media/rtc_data_channel.h"
#include "media/video_frames.h"
#include "webrtc_sdp.h"

#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QDebug>
#include <QHash>

#include <map>

namespace hvt::media {

namespace {

using Bridge = glue::BridgePtr<PeerConnection>;

// Remote candidate texts longer than this are not candidates.
constexpr qsizetype MaxCandidateLength = 1024;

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
    const QStringList fields = candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.size() > 4 ? fields.at(4) : QString();
}

void onBusMessage(GstMessage *message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR && GST_MESSAGE_TYPE(message) != GST_MESSAGE_WARNING)
        return;
    GError *error = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, nullptr);
    else
        gst_message_parse_warning(message, &error, nullptr);
    qWarning("media: %s from %s: %s", GST_MESSAGE_TYPE_NAME(message), GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
        error ? error->message : "");
    g_clear_error(&error);
}

// Nobody iterates the pipeline's bus: messages are logged and dropped where
// they are posted, so they never pile up.
GstBusSyncReply busSync(GstBus *, GstMessage *message, gpointer)
{
    onBusMessage(message);
    return GST_BUS_DROP;
}

} // namespace

// ------------------------------------------------------------------ Impl

struct PeerConnection::Impl {
    Bridge bridge = std::make_shared<glue::Bridge<PeerConnection>>();
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    int transceivers = 0;
    int nextPayload = 96;
    quint64 nextPromise = 0;
    std::map<quint64, Deferred<QString>> pending;
    // Channels by their GStreamer object; each holds a reference to it.
    QHash<void *, QPointer<RtcDataChannel>> channels;
    QList<QPointer<RtcDataChannel>> channelOrder;

    struct PromiseData {
        Bridge bridge;
        quint64 id;
        const char *field; // "offer", "answer", or none for a description set
    };

    ~Impl()
    {
        if (pipeline)
            gst_object_unref(pipeline);
    }

    void build(const PeerConfig &config);
    void applyIce(const PeerConfig &config);
    static void watch(const Bridge &bridge, GstWebRTCDataChannel *channel);
    GstPromise *promise(quint64 id, const char *field);

    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data);
    static void onConnectionState(GObject *webrtc, GParamSpec *, gpointer data);
    static void onIceState(GObject *webrtc, GParamSpec *, gpointer data);
    static void onDataChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data);
    static void onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data);
    static void onPromise(GstPromise *promise, gpointer data);
};

void PeerConnection::Impl::build(const PeerConfig &config)
{
    if (!glue::ensureGstreamer())
        return;
    pipeline = gst_pipeline_new(nullptr);
    webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!pipeline || !webrtc) {
        if (webrtc)
            gst_object_unref(webrtc);
        webrtc = nullptr;
        return;
    }
    gst_object_ref_sink(pipeline);
    // One transport for every media section: what browsers do by default and
    // what their answers expect.
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(pipeline), webrtc);
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_set_sync_handler(bus, busSync, nullptr, nullptr);
    gst_object_unref(bus);

    applyIce(config);
    glue::connect(webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), bridge);
    glue::connect(webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), bridge);
    glue::connect(webrtc, "notify::ice-connection-state", G_CALLBACK(onIceState), bridge);
    glue::connect(webrtc, "on-data-channel", G_CALLBACK(onDataChannel), bridge);
    glue::connect(webrtc, "pad-added", G_CALLBACK(onPadAdded), bridge);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

void PeerConnection::Impl::applyIce(const PeerConfig &config)
{
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    // libnice would ask the home router to forward ports to this computer
    // (UPnP); browsers never do, and a parental-control app has no business
    // opening the family's network.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
        GObject *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp"))
            g_object_set(agent, "upnp", FALSE, nullptr);
        if (agent)
            g_object_unref(agent);
    }
    if (config.loopbackOnly) {
        // libnice leaves loopback out unless it is the only address it may use.
        gboolean added = FALSE;
        g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        g_object_unref(ice);
        return; // no STUN or TURN server is reachable from 127.0.0.1, and none may be looked up
    }
    g_object_unref(ice);
    const WebrtcbinIce settings = toWebrtcbin(config.iceServers);
    if (!settings.stunServer.isEmpty())
        g_object_set(webrtc, "stun-server", settings.stunServer.toUtf8().constData(), nullptr);
    for (const QString &turn : settings.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
    }
}

GstPromise *PeerConnection::Impl::promise(quint64 id, const char *field)
{
    return gst_promise_new_with_change_func(onPromise, new PromiseData { bridge, id, field },
        [](gpointer p) { delete static_cast<PromiseData *>(p); });
}

void PeerConnection::Impl::onPromise(GstPromise *promise, gpointer data)
{
    const auto &d = *static_cast<PromiseData *>(data);
    bool ok = false;
    QString text = QStringLiteral("the engine gave no answer");
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        const GstStructure *reply = gst_promise_get_reply(promise);
        GError *error = nullptr;
        if (reply && gst_structure_has_field(reply, "error")) {
            gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
            text = QString::fromUtf8(error ? error->message : "refused");
            g_clear_error(&error);
        } else if (d.field) {
            GstWebRTCSessionDescription *description = nullptr;
            if (reply)
                gst_structure_get(reply, d.field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
            if (description) {
                gchar *sdp = gst_sdp_message_as_text(description->sdp);
                text = QString::fromUtf8(sdp);
                ok = true;
                g_free(sdp);
                gst_webrtc_session_description_free(description);
            }
        } else {
            ok = true;
            text.clear();
        }
    }
    const quint64 id = d.id;
    glue::post<PeerConnection>(d.bridge, [id, ok, text](PeerConnection &pc) { pc.settle(id, ok, text); });
}

void PeerConnection::Impl::onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
{
    const QString text = QString::fromUtf8(candidate ? candidate : "");
    const int index = int(mline);
    glue::post<PeerConnection>(
        glue::dataOf<Bridge>(data), [index, text](PeerConnection &pc) { pc.onCandidate(index, text); });
}

void PeerConnection::Impl::onConnectionState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    const PeerState mapped = fromGst(state);
    glue::post<PeerConnection>(glue::dataOf<Bridge>(data), [mapped](PeerConnection &pc) { pc.onState(mapped); });
}

// A failed ICE check is final for the connection even when webrtcbin's overall
// state has not caught up.
void PeerConnection::Impl::onIceState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_CONNECTION_STATE_FAILED)
        return;
    glue::post<PeerConnection>(
        glue::dataOf<Bridge>(data), [](PeerConnection &pc) { pc.onState(PeerState::Failed); });
}

// Runs on a GStreamer thread: the channel's own handlers are connected here,
// before it can deliver anything, and its events queue up behind this one.
void PeerConnection::Impl::onDataChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data)
{
    const Bridge &bridge = glue::dataOf<Bridge>(data);
    gst_object_ref(channel);
    watch(bridge, channel);
    void *raw = channel;
    glue::post<PeerConnection>(bridge, [raw](PeerConnection &pc) { pc.onDataChannel(raw); });
}

void PeerConnection::Impl::watch(const Bridge &bridge, GstWebRTCDataChannel *channel)
{
    void *raw = channel;
    glue::watchChannel(channel, [bridge, raw](int kind, QByteArray bytes) {
        glue::post<PeerConnection>(
            bridge, [raw, kind, bytes](PeerConnection &pc) { pc.onChannelEvent(raw, kind, bytes); });
    });
}

void PeerConnection::Impl::onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    int mline = -1;
    const QString name = QString::fromUtf8(GST_PAD_NAME(pad));
    if (name.startsWith(QLatin1String("src_")))
        mline = name.mid(4).toInt();
    std::shared_ptr<FrameTap> tap = glue::linkIncoming(webrtc, pad);
    if (!tap)
        return;
    glue::post<PeerConnection>(
        glue::dataOf<Bridge>(data), [mline, tap](PeerConnection &pc) { pc.onRemoteVideo(mline, tap); });
}

// ---------------------------------------------------------- PeerConnection

PeerConnection::PeerConnection(PeerConfig config, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->bridge->target = this;
    d->build(config);
}

PeerConnection::~PeerConnection()
{
    close();
}

bool PeerConnection::isValid() const
{
    return d->webrtc != nullptr;
}

void PeerConnection::close()
{
    if (m_state == PeerState::Closed)
        return;
    m_state = PeerState::Closed;
    d->bridge->target = nullptr; // whatever GStreamer still posts finds nobody
    auto pending = std::exchange(d->pending, {});
    for (auto &[id, deferred] : pending)
        deferred.reject(QStringLiteral("closed"));
    for (const auto &channel : std::as_const(d->channelOrder))
        if (channel)
            channel->m_open = false;
    if (d->pipeline)
        gst_element_set_state(d->pipeline, GST_STATE_NULL);
    for (const auto &channel : std::as_const(d->channelOrder))
        if (channel)
            channel->release();
}

RtcDataChannel *PeerConnection::createDataChannel(const QString &label, const DataChannelOptions &options)
{
    if (!isValid() || isClosed())
        return nullptr;
    GstStructure *settings = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN,
        gboolean(options.ordered), "protocol", G_TYPE_STRING, options.protocol.toUtf8().constData(), "negotiated",
        G_TYPE_BOOLEAN, FALSE, nullptr);
    if (options.maxRetransmits)
        gst_structure_set(settings, "max-retransmits", G_TYPE_INT, *options.maxRetransmits, nullptr);
    else if (options.maxPacketLifeTimeMs)
        gst_structure_set(settings, "max-packet-lifetime", G_TYPE_INT, *options.maxPacketLifeTimeMs, nullptr);
    GstWebRTCDataChannel *channel = nullptr;
    g_signal_emit_by_name(d->webrtc, "create-data-channel", label.toUtf8().constData(), settings, &channel);
    gst_structure_free(settings);
    if (!channel)
        return nullptr;
    Impl::watch(d->bridge, channel);
    auto *wrapper = new RtcDataChannel(channel, this); // takes the reference create-data-channel gave
    d->channels.insert(channel, wrapper);
    d->channelOrder.append(wrapper);
    return wrapper;
}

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
        if (codec.channels > 0)
            gst_structure_set(s, "encoding-params", G_TYPE_STRING, QByteArray::number(codec.channels).constData(), nullptr);
        gst_caps_append_structure(caps, s);
    }
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_signal_emit_by_name(d->webrtc, "add-transceiver", toGst(direction), caps, &transceiver);
    gst_caps_unref(caps);
    if (!transceiver)
        return -1;
    gst_object_unref(transceiver);
    return d->transceivers++;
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

QCoro::Task<SessionDescription> PeerConnection::create(bool offer)
{
    if (!isValid() || isClosed())
        throw MediaError("the peer connection is closed");
    const quint64 id = ++d->nextPromise;
    Deferred<QString> result;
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
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = description.sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), message)
            != GST_SDP_OK
        || gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        throw MediaError("the description is not SDP");
    }
    GstWebRTCSessionDescription *gstDescription = gst_webrtc_session_description_new(type, message);
    (local ? m_localSdp : m_remoteSdp) = description.sdp;
    const quint64 id = ++d->nextPromise;
    Deferred<QString> result;
    d->pending.emplace(id, result);
    g_signal_emit_by_name(d->webrtc, local ? "set-local-description" : "set-remote-description", gstDescription,
        d->promise(id, nullptr));
    gst_webrtc_session_description_free(gstDescription);
    co_await result;
}

void PeerConnection::settle(quint64 id, bool ok, const QString &sdpOrError)
{
    auto it = d->pending.find(id);
    if (it == d->pending.end())
        return;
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
    const QString mid = sdpMids(m_localSdp).value(mline);
    if (!mid.isEmpty())
        out.sdpMid = mid;
    Q_EMIT localCandidate(out);
}

void PeerConnection::onState(PeerState state)
{
    if (isClosed() || state == m_state || m_state == PeerState::Failed)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void PeerConnection::onDataChannel(void *gstChannel)
{
    if (isClosed()) {
        gst_object_unref(gstChannel);
        return;
    }
    auto *wrapper = new RtcDataChannel(gstChannel, this);
    d->channels.insert(gstChannel, wrapper);
    d->channelOrder.append(wrapper);
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
    g_object_get(gstChannel, "ready-state", &state, nullptr);
    // Its "open" may have come before this object was listening.
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
        wrapper->m_open = true;
    Q_EMIT dataChannel(wrapper);
    if (wrapper->m_open)
        Q_EMIT wrapper->opened();
}

void PeerConnection::onChannelEvent(void *gstChannel, int kind, const QByteArray &bytes)
{
    if (isClosed())
        return;
    if (const QPointer<RtcDataChannel> channel = d->channels.value(gstChannel))
        channel->onEvent(kind, bytes);
}

void PeerConnection::onRemoteVideo(int mline, const std::shared_ptr<FrameTap> &tap)
{
    if (isClosed())
        return;
    auto *frames = new VideoFrames(tap, this);
    Q_EMIT remoteVideo(mline, frames);
}

} // namespace hvt::media
