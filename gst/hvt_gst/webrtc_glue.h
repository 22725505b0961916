#pragma once

// What both webrtcbin peers (the app's engine and the stand-in's child) share
// of GStreamer: starting it once, handing a callback's data from a GStreamer
// thread to the Qt loop, a webrtcbin pipeline with the ICE settings both use,
// the reply of a webrtcbin promise, and a data channel's events.
//
// Includes GStreamer: only sources built with GStreamer's include folders
// (HVT_GST_SOURCE_OPTIONS) may include this header.

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace hvt::gst {

// Initialises GStreamer once; false when it or a WebRTC element is missing.
bool ensureGstreamer();

// The Qt-loop end of a GStreamer callback: the callback holds a reference to
// the bridge, and the bridge's target is read (and cleared) on the Qt loop only.
template <class T> struct Bridge {
    QPointer<T> target;
};
template <class T> using BridgePtr = std::shared_ptr<Bridge<T>>;

// From any thread: runs `fn` on the Qt loop while the target still exists.
template <class T, class F> void post(const BridgePtr<T> &bridge, F fn)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [bridge, fn = std::move(fn)] {
            if (T *target = bridge->target)
                fn(*target);
        },
        Qt::QueuedConnection);
}

// Connects a GObject signal whose user data is a heap copy of `data`, freed
// with the connection.
template <class D> gulong connect(gpointer instance, const char *signal, GCallback callback, const D &data)
{
    return g_signal_connect_data(
        instance, signal, callback, new D(data), [](gpointer p, GClosure *) { delete static_cast<D *>(p); },
        GConnectFlags(0));
}

template <class D> const D &dataOf(gpointer p)
{
    return *static_cast<const D *>(p);
}

// Connects every signal of a data channel (open, close, error, both kinds of
// message, buffered amount low); `events` runs on GStreamer threads with the
// kind (WebrtcChannel::Event) and the message bytes or error text.
using ChannelEvents = std::function<void(int kind, QByteArray bytes)>;
void watchChannel(GstWebRTCDataChannel *channel, ChannelEvents events);

// Hands every event of `channel` to `onEvent` of the bridge's target, in order,
// on the Qt loop; the target tells its channels apart by the GStreamer object.
template <class T>
void forwardChannel(const BridgePtr<T> &bridge, GstWebRTCDataChannel *channel,
    void (T::*onEvent)(void *gstChannel, int kind, const QByteArray &bytes))
{
    void *raw = channel;
    watchChannel(channel, [bridge, raw, onEvent](int kind, QByteArray bytes) {
        post(bridge, [raw, kind, bytes, onEvent](T &target) { (target.*onEvent)(raw, kind, bytes); });
    });
}

// A reference to a GstObject that whoever takes it owns; dropped if nobody does.
struct HeldRef {
    explicit HeldRef(gpointer object)
        : object(gst_object_ref(object))
    {
    }
    HeldRef(const HeldRef &) = delete;
    HeldRef &operator=(const HeldRef &) = delete;
    ~HeldRef()
    {
        if (object)
            gst_object_unref(object);
    }
    void *take() { return std::exchange(object, nullptr); }
    gpointer object;
};

// What a peer hears from its webrtcbin, each on the Qt loop: its own ICE
// candidates (by m-line index) and the data channels the other side opens
// (with a reference the receiver owns; their events already forwarded).
template <class T> struct PeerHandlers {
    void (T::*candidate)(int mline, const QString &candidate);
    void (T::*channel)(void *gstChannel);
    void (T::*channelEvent)(void *gstChannel, int kind, const QByteArray &bytes);
};
template <class T> void forwardPeer(GstElement *webrtc, const BridgePtr<T> &bridge, PeerHandlers<T> handlers)
{
    struct Data {
        BridgePtr<T> bridge;
        PeerHandlers<T> handlers;
    };
    const Data data { bridge, handlers };
    connect(webrtc, "on-ice-candidate", G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer p) {
        const Data &d = dataOf<Data>(p);
        const QString text = QString::fromUtf8(candidate ? candidate : "");
        const int index = int(mline);
        auto handler = d.handlers.candidate;
        post(d.bridge, [index, text, handler](T &target) { (target.*handler)(index, text); });
    }),
        data);
    // The channel's own handlers are connected here, on GStreamer's thread,
    // before it can deliver anything; its events queue up behind this one.
    connect(webrtc, "on-data-channel", G_CALLBACK(+[](GstElement *, GstWebRTCDataChannel *channel, gpointer p) {
        const Data &d = dataOf<Data>(p);
        forwardChannel(d.bridge, channel, d.handlers.channelEvent);
        // The reference travels with the call: a target that is gone by then
        // never takes it, and it is dropped with the call.
        auto held = std::make_shared<HeldRef>(channel);
        auto handler = d.handlers.channel;
        post(d.bridge, [held, handler](T &target) { (target.*handler)(held->take()); });
    }),
        data);
}

// A pipeline holding one webrtcbin that bundles every media section on one
// transport (what browsers do and what their answers expect), with libnice's
// UPnP off and, for `loopbackOnly`, 127.0.0.1 as its only address. Its bus
// messages are logged under `who` and dropped. Not started; null members when
// GStreamer or webrtcbin is missing.
struct Webrtc {
    GstElement *pipeline = nullptr; // owned: unref when done
    GstElement *webrtc = nullptr; // inside the pipeline
};
Webrtc makeWebrtc(bool loopbackOnly, const char *who);

// webrtcbin elements made by makeWebrtc that still exist (finalised ones are
// gone): what a closed connection leaves behind shows here.
int liveWebrtcs();

// Calls `fn` for each element that `factory` made inside `bin`, at any depth.
void forEachElement(GstBin *bin, const char *factory, const std::function<void(GstElement *)> &fn);

// Takes a pipeline down without the caller ever waiting on one of its threads.
// On a thread of its own: the SCTP encoder's inputs are flushed first, so that
// a data channel's send waiting for room a vanished peer will never make gives
// up, and no thread is inside the encoder when its association goes; then the
// pipeline goes to NULL, the caller's reference is dropped and `done` runs, on
// that thread. Whatever the pipeline held is released by then.
void teardown(GstElement *pipeline, std::function<void()> done = {});
// Teardowns started and not finished. The application's end waits (a while)
// for them, so none is cut off half-way.
int teardownsInFlight();

// The reply of a webrtcbin promise: for `field` ("offer" or "answer") the
// description's SDP text, without a field only whether it succeeded; the
// error's text when it failed.
struct Reply {
    bool ok = false;
    QString text;
};
Reply readReply(GstPromise *promise, const char *field);

// An SDP text as a description for webrtcbin, or null when it is not SDP or
// has no media section.
GstWebRTCSessionDescription *parseDescription(GstWebRTCSDPType type, const QString &sdp);

} // namespace hvt::gst
