#include "hvt_gst/webrtc_glue.h"

#include "hvt_gst/webrtc_channel.h"

#include <QCoreApplication>
#include <QDebug>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace hvt::gst {

namespace {

// The codecs keep megabytes of state per session (a VP8 encoder at 640×480
// holds blocks of 7 and 12 MiB, a decoder at 960×540 some twenty of 0.5 to
// 1 MiB), allocated on a streaming thread when a session starts and freed when
// it ends. Left to itself, glibc raises its mmap threshold after the first such
// block is freed and serves the rest from its per-thread heaps, which keep what
// they once held (their tops up to twice that threshold), in as many heaps as
// threads came and went: each closed session left megabytes behind. A fixed
// threshold maps such blocks and gives them back when freed, and four heaps
// serve a session's threads. The decoded pictures of the other side are no
// part of this: they stay in the few buffers of their session's pools for the
// whole session (media/remote_media), so none is mapped or faulted in afresh.
void tuneAllocatorForMedia()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 4);
#endif
}

} // namespace

bool ensureGstreamer()
{
    static const bool ready = [] {
        tuneAllocatorForMedia();
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            qWarning("webrtc: GStreamer does not start: %s", error ? error->message : "unknown error");
            g_clear_error(&error);
            return false;
        }
        for (const char *name : { "webrtcbin", "nicesrc", "dtlsenc", "sctpenc" }) {
            GstElementFactory *factory = gst_element_factory_find(name);
            if (!factory) {
                qWarning("webrtc: the GStreamer element %s is missing", name);
                return false;
            }
            gst_object_unref(factory);
        }
        return true;
    }();
    return ready;
}

namespace {

using Events = ChannelEvents;

void onOpen(GstWebRTCDataChannel *, gpointer data)
{
    dataOf<Events>(data)(WebrtcChannel::Open, {});
}

void onClose(GstWebRTCDataChannel *, gpointer data)
{
    dataOf<Events>(data)(WebrtcChannel::Close, {});
}

void onError(GstWebRTCDataChannel *, GError *error, gpointer data)
{
    dataOf<Events>(data)(WebrtcChannel::Error, QByteArray(error ? error->message : "channel error"));
}

void onText(GstWebRTCDataChannel *, gchar *text, gpointer data)
{
    dataOf<Events>(data)(WebrtcChannel::Text, QByteArray(text ? text : ""));
}

void onData(GstWebRTCDataChannel *, GBytes *bytes, gpointer data)
{
    gsize size = 0;
    const auto *raw = bytes ? static_cast<const char *>(g_bytes_get_data(bytes, &size)) : nullptr;
    dataOf<Events>(data)(WebrtcChannel::Binary, QByteArray(raw, qsizetype(size)));
}

void onLow(GstWebRTCDataChannel *, gpointer data)
{
    dataOf<Events>(data)(WebrtcChannel::Low, {});
}

// Nobody iterates a pipeline's bus: errors and warnings are logged and every
// message is dropped where it is posted, so none pile up. A handler that drops
// a message owns it: each one kept would hold its element alive.
GstBusSyncReply busSync(GstBus *, GstMessage *message, gpointer who)
{
    const auto type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
        GError *error = nullptr;
        if (type == GST_MESSAGE_ERROR)
            gst_message_parse_error(message, &error, nullptr);
        else
            gst_message_parse_warning(message, &error, nullptr);
        qWarning("%s: %s from %s: %s", static_cast<const char *>(who), GST_MESSAGE_TYPE_NAME(message),
            GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "");
        g_clear_error(&error);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

std::atomic<int> liveWebrtcCount { 0 };

struct Teardowns {
    std::mutex lock;
    std::condition_variable finished;
    int running = 0;
};

Teardowns &teardowns()
{
    static Teardowns *all = new Teardowns; // outlives every thread that may still report to it
    return *all;
}

// The application's end: teardowns still running get a moment to finish
// before the objects they report to go away.
void waitForTeardowns()
{
    Teardowns &t = teardowns();
    std::unique_lock locker(t.lock);
    t.finished.wait_for(locker, std::chrono::seconds(5), [&t] { return t.running == 0; });
}

// A send of a data channel waits inside the SCTP encoder for room in the
// association's buffer, which only the peer's acknowledgements make. A flush
// wakes it and makes it give up; holding the input's stream lock for a moment
// then shows that it has left.
void flushSctpInputs(GstElement *encoder)
{
    GstIterator *pads = gst_element_iterate_sink_pads(encoder);
    GValue item = G_VALUE_INIT;
    bool more = true;
    while (more) {
        switch (gst_iterator_next(pads, &item)) {
        case GST_ITERATOR_OK: {
            auto *pad = GST_PAD(g_value_get_object(&item));
            gst_pad_send_event(pad, gst_event_new_flush_start());
            GST_PAD_STREAM_LOCK(pad);
            GST_PAD_STREAM_UNLOCK(pad);
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(pads);
            break;
        default:
            more = false;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
}

void takeDown(GstElement *pipeline, const std::function<void()> &done)
{
    pthread_setname_np(pthread_self(), "hvt-teardown");
    if (GST_IS_BIN(pipeline))
        forEachElement(GST_BIN(pipeline), "sctpenc", flushSctpInputs);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (done)
        done();
    Teardowns &t = teardowns();
    std::lock_guard locker(t.lock);
    --t.running;
    t.finished.notify_all();
}

} // namespace

int liveWebrtcs()
{
    return liveWebrtcCount;
}

void forEachElement(GstBin *bin, const char *factory, const std::function<void(GstElement *)> &fn)
{
    GstIterator *it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    bool more = true;
    while (more) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *made = gst_element_get_factory(element);
            if (made && g_strcmp0(GST_OBJECT_NAME(made), factory) == 0)
                fn(element);
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            more = false;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

void teardown(GstElement *pipeline, std::function<void()> done)
{
    if (!pipeline) {
        if (done)
            done();
        return;
    }
    static std::once_flag atExit;
    std::call_once(atExit, [] { qAddPostRoutine(waitForTeardowns); });
    {
        Teardowns &t = teardowns();
        std::lock_guard locker(t.lock);
        ++t.running;
    }
    std::thread(takeDown, pipeline, std::move(done)).detach();
}

int teardownsInFlight()
{
    Teardowns &t = teardowns();
    std::lock_guard locker(t.lock);
    return t.running;
}

void watchChannel(GstWebRTCDataChannel *channel, ChannelEvents events)
{
    connect(channel, "on-open", G_CALLBACK(onOpen), events);
    connect(channel, "on-close", G_CALLBACK(onClose), events);
    connect(channel, "on-error", G_CALLBACK(onError), events);
    connect(channel, "on-message-string", G_CALLBACK(onText), events);
    connect(channel, "on-message-data", G_CALLBACK(onData), events);
    connect(channel, "on-buffered-amount-low", G_CALLBACK(onLow), events);
}

Webrtc makeWebrtc(bool loopbackOnly, const char *who)
{
    Webrtc out;
    if (!ensureGstreamer())
        return out;
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!pipeline || !webrtc) {
        if (pipeline)
            gst_object_unref(pipeline);
        if (webrtc)
            gst_object_unref(webrtc);
        return out;
    }
    gst_object_ref_sink(pipeline);
    ++liveWebrtcCount;
    g_object_weak_ref(
        G_OBJECT(webrtc), [](gpointer, GObject *) { --liveWebrtcCount; }, nullptr);
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(pipeline), webrtc);
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_set_sync_handler(bus, busSync, const_cast<char *>(who), nullptr);
    gst_object_unref(bus);

    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // libnice would ask the home router to forward ports to this computer
        // (UPnP); browsers never do, and a parental-control app has no
        // business opening the family's network.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            GObject *agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp"))
                g_object_set(agent, "upnp", FALSE, nullptr);
            if (agent)
                g_object_unref(agent);
        }
        if (loopbackOnly) {
            // libnice leaves loopback out unless it is the only address it may use.
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        }
        g_object_unref(ice);
    }
    out.pipeline = pipeline;
    out.webrtc = webrtc;
    return out;
}

Reply readReply(GstPromise *promise, const char *field)
{
    Reply out;
    out.text = QStringLiteral("the engine gave no answer");
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return out;
    const GstStructure *reply = gst_promise_get_reply(promise);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError *error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        out.text = QString::fromUtf8(error ? error->message : "refused");
        g_clear_error(&error);
        return out;
    }
    if (!field) {
        out.ok = true;
        out.text.clear();
        return out;
    }
    GstWebRTCSessionDescription *description = nullptr;
    if (reply)
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    if (description) {
        gchar *sdp = gst_sdp_message_as_text(description->sdp);
        out.text = QString::fromUtf8(sdp);
        out.ok = true;
        g_free(sdp);
        gst_webrtc_session_description_free(description);
    }
    return out;
}

GstWebRTCSessionDescription *parseDescription(GstWebRTCSDPType type, const QString &sdp)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), message)
            != GST_SDP_OK
        || gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        return nullptr;
    }
    return gst_webrtc_session_description_new(type, message);
}

} // namespace hvt::gst
