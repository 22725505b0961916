#include "child_peer.h"

#include "webrtc_sdp.h"

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QRegularExpression>

#include <deque>
#include <map>

namespace hvt::fake {

namespace {

enum ChannelEvent { Open, Close, Text, Binary };

// GStreamer threads reach the peer only through this: a queued call on the
// UI loop that finds the peer, or nobody once it is gone.
struct Bridge {
    QPointer<ChildPeer> peer; // UI loop only
};
using BridgePtr = std::shared_ptr<Bridge>;

template <class F> void post(const BridgePtr &bridge, F fn)
{
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [bridge, fn = std::move(fn)] {
                if (ChildPeer *peer = bridge->peer)
                    fn(*peer);
            },
            Qt::QueuedConnection);
}

template <class D> gulong connectData(gpointer instance, const char *signal, GCallback callback, const D &data)
{
    return g_signal_connect_data(instance, signal, callback, new D(data),
        [](gpointer p, GClosure *) { delete static_cast<D *>(p); }, GConnectFlags(0));
}

bool gstReady()
{
    static const bool ready = [] {
        GError *error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok)
            qWarning("child peer: GStreamer does not start: %s", error ? error->message : "");
        g_clear_error(&error);
        return ok;
    }();
    return ready;
}

struct VideoSection {
    int payload = -1;
};

// The VP8 payload of each media section that wants video from the child.
std::vector<VideoSection> videoWanted(const QString &sdp)
{
    std::vector<VideoSection> out;
    static const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:([0-9]+) VP8/90000"),
        QRegularExpression::CaseInsensitiveOption);
    bool inVideo = false;
    bool receives = false;
    int payload = -1;
    auto close = [&] {
        if (inVideo && receives && payload >= 0)
            out.push_back({ payload });
    };
    for (const QString &raw : sdp.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            close();
            inVideo = line.startsWith(QLatin1String("m=video "));
            receives = true;
            payload = -1;
        } else if (line == QLatin1String("a=sendonly") || line == QLatin1String("a=inactive")) {
            receives = false;
        } else if (const auto m = rtpmap.match(line); m.hasMatch() && payload < 0) {
            payload = m.captured(1).toInt();
        }
    }
    close();
    return out;
}

} // namespace

// ------------------------------------------------------------------ Impl

struct ChildPeer::Impl {
    BridgePtr bridge = std::make_shared<Bridge>();
    Options options;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    bool remoteSet = false;
    bool closed = false;
    QString localSdp;
    QString remoteSdp;
    struct Pending {
        QString candidate;
        std::optional<QString> mid;
        std::optional<int> mline;
    };
    std::deque<Pending> pendingCandidates;
    quint64 nextId = 0;
    std::map<quint64, std::function<void(std::optional<QString>)>> answers;
    QHash<void *, QPointer<ChildChannel>> channels;
    QList<QPointer<ChildChannel>> channelOrder;

    struct PromiseData {
        BridgePtr bridge;
        quint64 id;
        int step; // 0 remote set, 1 answer created
    };

    ~Impl()
    {
        if (pipeline)
            gst_object_unref(pipeline);
    }

    GstPromise *promise(quint64 id, int step)
    {
        return gst_promise_new_with_change_func(
            onPromise, new PromiseData { bridge, id, step }, [](gpointer p) { delete static_cast<PromiseData *>(p); });
    }

    static void onPromise(GstPromise *promise, gpointer data)
    {
        const auto &d = *static_cast<PromiseData *>(data);
        const quint64 id = d.id;
        bool ok = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
        const GstStructure *reply = ok ? gst_promise_get_reply(promise) : nullptr;
        if (reply && gst_structure_has_field(reply, "error"))
            ok = false;
        if (d.step == 0) {
            post(d.bridge, [id, ok](ChildPeer &peer) { peer.onRemoteSet(id, ok); });
            return;
        }
        std::optional<QString> sdp;
        GstWebRTCSessionDescription *answer = nullptr;
        if (ok && reply)
            gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
        if (answer) {
            gchar *text = gst_sdp_message_as_text(answer->sdp);
            sdp = QString::fromUtf8(text);
            g_free(text);
            gst_webrtc_session_description_free(answer);
        }
        post(d.bridge, [id, sdp](ChildPeer &peer) { peer.onAnswered(id, sdp); });
    }

    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        const QString text = QString::fromUtf8(candidate ? candidate : "");
        const int index = int(mline);
        post(*static_cast<BridgePtr *>(data), [index, text](ChildPeer &peer) { peer.onCandidate(index, text); });
    }

    static void watch(const BridgePtr &bridge, GstWebRTCDataChannel *channel)
    {
        struct Data {
            BridgePtr bridge;
            void *channel;
        };
        const Data data { bridge, channel };
        connectData(channel, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel *, gpointer p) {
            const auto &d = *static_cast<Data *>(p);
            void *c = d.channel;
            post(d.bridge, [c](ChildPeer &peer) { peer.onChannelEvent(c, Open, {}); });
        }), data);
        connectData(channel, "on-close", G_CALLBACK(+[](GstWebRTCDataChannel *, gpointer p) {
            const auto &d = *static_cast<Data *>(p);
            void *c = d.channel;
            post(d.bridge, [c](ChildPeer &peer) { peer.onChannelEvent(c, Close, {}); });
        }), data);
        connectData(channel, "on-message-string", G_CALLBACK(+[](GstWebRTCDataChannel *, gchar *s, gpointer p) {
            const auto &d = *static_cast<Data *>(p);
            void *c = d.channel;
            const QByteArray bytes(s ? s : "");
            post(d.bridge, [c, bytes](ChildPeer &peer) { peer.onChannelEvent(c, Text, bytes); });
        }), data);
        connectData(channel, "on-message-data", G_CALLBACK(+[](GstWebRTCDataChannel *, GBytes *b, gpointer p) {
            const auto &d = *static_cast<Data *>(p);
            void *c = d.channel;
            gsize size = 0;
            const auto *raw = b ? static_cast<const char *>(g_bytes_get_data(b, &size)) : nullptr;
            const QByteArray bytes(raw, qsizetype(size));
            post(d.bridge, [c, bytes](ChildPeer &peer) { peer.onChannelEvent(c, Binary, bytes); });
        }), data);
    }

    static void onDataChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data)
    {
        const BridgePtr &bridge = *static_cast<BridgePtr *>(data);
        gst_object_ref(channel);
        watch(bridge, channel);
        void *raw = channel;
        post(bridge, [raw](ChildPeer &peer) { peer.onChannel(raw); });
    }

    void addVideo(int payload)
    {
        const QString description
            = QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=%1,height=%2,framerate=15/1 "
                             "! videoconvert ! vp8enc deadline=1 cpu-used=8 ! rtpvp8pay pt=%3 ! capsfilter "
                             "caps=\"application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=%3\"")
                  .arg(options.videoWidth)
                  .arg(options.videoHeight)
                  .arg(payload);
        GError *error = nullptr;
        GstElement *source = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (!source) {
            qWarning("child peer: no test video: %s", error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        gst_bin_add(GST_BIN(pipeline), source);
        if (!gst_element_link(source, webrtc))
            qWarning("child peer: the test video does not link");
        gst_element_sync_state_with_parent(source);
    }
};

// ------------------------------------------------------------------ ChildPeer

ChildPeer::ChildPeer(Options options, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->bridge->peer = this;
    d->options = options;
    if (!gstReady())
        return;
    d->pipeline = gst_pipeline_new(nullptr);
    d->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!d->pipeline || !d->webrtc)
        return;
    gst_object_ref_sink(d->pipeline);
    g_object_set(d->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(d->pipeline), d->webrtc);
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(d->pipeline));
    gst_bus_set_sync_handler(
        bus, [](GstBus *, GstMessage *, gpointer) { return GST_BUS_DROP; }, nullptr, nullptr);
    gst_object_unref(bus);

    GObject *ice = nullptr;
    g_object_get(d->webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            GObject *agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            if (agent) {
                g_object_set(agent, "upnp", FALSE, nullptr);
                g_object_unref(agent);
            }
        }
        if (options.loopbackOnly) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        }
        g_object_unref(ice);
    }
    connectData(d->webrtc, "on-ice-candidate", G_CALLBACK(Impl::onIceCandidate), d->bridge);
    connectData(d->webrtc, "on-data-channel", G_CALLBACK(Impl::onDataChannel), d->bridge);
    gst_element_set_state(d->pipeline, GST_STATE_PLAYING);
}

ChildPeer::~ChildPeer()
{
    close();
}

bool ChildPeer::isValid() const
{
    return d->webrtc != nullptr;
}

void ChildPeer::close()
{
    if (d->closed)
        return;
    d->closed = true;
    d->bridge->peer = nullptr;
    d->answers.clear();
    for (const auto &c : std::as_const(d->channelOrder))
        if (c)
            c->m_open = false;
    if (d->pipeline)
        gst_element_set_state(d->pipeline, GST_STATE_NULL);
    for (const auto &c : std::as_const(d->channelOrder))
        if (c)
            c->release();
}

QList<ChildChannel *> ChildPeer::channels() const
{
    QList<ChildChannel *> out;
    for (const auto &c : std::as_const(d->channelOrder))
        if (c)
            out.append(c);
    return out;
}

void ChildPeer::answer(const QString &offerSdp, std::function<void(std::optional<QString>)> answered)
{
    if (!isValid() || d->closed)
        return answered(std::nullopt);
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = offerSdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), message)
        != GST_SDP_OK) {
        gst_sdp_message_free(message);
        return answered(std::nullopt);
    }
    for (const VideoSection &video : videoWanted(offerSdp))
        d->addVideo(video.payload);
    d->remoteSdp = offerSdp;
    const quint64 id = ++d->nextId;
    d->answers.emplace(id, std::move(answered));
    GstWebRTCSessionDescription *offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    g_signal_emit_by_name(d->webrtc, "set-remote-description", offer, d->promise(id, 0));
    gst_webrtc_session_description_free(offer);
}

void ChildPeer::onRemoteSet(quint64 id, bool ok)
{
    auto it = d->answers.find(id);
    if (it == d->answers.end())
        return;
    if (!ok) {
        auto answered = std::move(it->second);
        d->answers.erase(it);
        return answered(std::nullopt);
    }
    d->remoteSet = true;
    for (const auto &c : std::exchange(d->pendingCandidates, {}))
        addCandidate(c.candidate, c.mid, c.mline);
    g_signal_emit_by_name(d->webrtc, "create-answer", nullptr, d->promise(id, 1));
}

void ChildPeer::onAnswered(quint64 id, std::optional<QString> sdp)
{
    auto it = d->answers.find(id);
    if (it == d->answers.end())
        return;
    auto answered = std::move(it->second);
    d->answers.erase(it);
    if (sdp) {
        GstSDPMessage *message = nullptr;
        gst_sdp_message_new(&message);
        const QByteArray text = sdp->toUtf8();
        gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), message);
        GstWebRTCSessionDescription *answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
        d->localSdp = *sdp;
        g_signal_emit_by_name(d->webrtc, "set-local-description", answer, nullptr);
        gst_webrtc_session_description_free(answer);
    }
    answered(sdp);
}

void ChildPeer::addCandidate(const QString &candidate, std::optional<QString> mid, std::optional<int> mline)
{
    if (!isValid() || d->closed || candidate.isEmpty())
        return;
    if (!d->remoteSet) {
        d->pendingCandidates.push_back({ candidate, mid, mline });
        return;
    }
    int index = -1;
    if (mid)
        index = int(sdpMids(d->remoteSdp).indexOf(*mid));
    if (index < 0 && mline)
        index = *mline;
    if (index < 0)
        return;
    g_signal_emit_by_name(d->webrtc, "add-ice-candidate", guint(index), candidate.toUtf8().constData());
}

void ChildPeer::onCandidate(int mline, const QString &candidate)
{
    if (d->closed)
        return;
    Q_EMIT localCandidate(candidate, sdpMids(d->localSdp).value(mline), mline);
}

void ChildPeer::onChannel(void *gstChannel)
{
    if (d->closed) {
        gst_object_unref(gstChannel);
        return;
    }
    auto *channel = new ChildChannel(gstChannel, this);
    d->channels.insert(gstChannel, channel);
    d->channelOrder.append(channel);
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
    g_object_get(gstChannel, "ready-state", &state, nullptr);
    channel->m_open = state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
    Q_EMIT channelOpened(channel);
}

void ChildPeer::onChannelEvent(void *gstChannel, int kind, const QByteArray &bytes)
{
    if (d->closed)
        return;
    if (const QPointer<ChildChannel> channel = d->channels.value(gstChannel))
        channel->onEvent(kind, bytes);
}

// ------------------------------------------------------------------ ChildChannel

ChildChannel::ChildChannel(void *gstChannel, QObject *parent)
    : DataChannel(parent)
    , m_channel(gstChannel)
{
    gchar *label = nullptr;
    g_object_get(static_cast<GstWebRTCDataChannel *>(gstChannel), "label", &label, nullptr);
    m_label = QString::fromUtf8(label ? label : "");
    g_free(label);
}

ChildChannel::~ChildChannel()
{
    release();
}

void ChildChannel::release()
{
    m_open = false;
    if (auto *c = std::exchange(m_channel, nullptr))
        gst_object_unref(c);
}

bool ChildChannel::sendText(const QString &text)
{
    if (!m_open || !m_channel)
        return false;
    GError *error = nullptr;
    const bool ok = gst_webrtc_data_channel_send_string_full(
        static_cast<GstWebRTCDataChannel *>(m_channel), text.toUtf8().constData(), &error);
    g_clear_error(&error);
    return ok;
}

bool ChildChannel::sendBinary(const QByteArray &bytes)
{
    if (!m_open || !m_channel)
        return false;
    auto *held = new QByteArray(bytes);
    GBytes *data = g_bytes_new_with_free_func(
        held->constData(), gsize(held->size()), [](gpointer p) { delete static_cast<QByteArray *>(p); }, held);
    GError *error = nullptr;
    const bool ok = gst_webrtc_data_channel_send_data_full(static_cast<GstWebRTCDataChannel *>(m_channel), data, &error);
    g_bytes_unref(data);
    g_clear_error(&error);
    return ok;
}

qint64 ChildChannel::bufferedAmount() const
{
    if (!m_channel)
        return 0;
    guint64 amount = 0;
    g_object_get(static_cast<GstWebRTCDataChannel *>(m_channel), "buffered-amount", &amount, nullptr);
    return qint64(amount);
}

void ChildChannel::close()
{
    if (m_channel && m_open)
        gst_webrtc_data_channel_close(static_cast<GstWebRTCDataChannel *>(m_channel));
}

void ChildChannel::onEvent(int kind, const QByteArray &bytes)
{
    switch (kind) {
    case Open:
        if (!m_open) {
            m_open = true;
            Q_EMIT opened();
        }
        return;
    case Close:
        if (!m_closedOnce) {
            m_closedOnce = true;
            m_open = false;
            Q_EMIT closed();
        }
        return;
    case Text:
        Q_EMIT textReceived(QString::fromUtf8(bytes));
        return;
    case Binary:
        Q_EMIT binaryReceived(bytes);
        return;
    }
}

} // namespace hvt::fake
