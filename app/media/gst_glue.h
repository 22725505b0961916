#pragma once

// What the engine's sources share of GStreamer: one-time initialisation, and
// handing a callback's data from a GStreamer thread to the UI loop.

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace hvt::media::glue {

// Initialises GStreamer once; false when it or a WebRTC element is missing.
bool ensureGstreamer();

// The UI-loop end of a GStreamer callback: the callback holds a reference to
// the bridge, and the bridge's target is read (and cleared) on the UI loop only.
template <class T> struct Bridge {
    QPointer<T> target;
};
template <class T> using BridgePtr = std::shared_ptr<Bridge<T>>;

// From any thread: runs `fn` on the UI loop while the target still exists.
template <class T> void post(const BridgePtr<T> &bridge, std::function<void(T &)> fn)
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
    return g_signal_connect_data(instance, signal, callback, new D(data),
        [](gpointer p, GClosure *) { delete static_cast<D *>(p); }, GConnectFlags(0));
}

template <class D> const D &dataOf(gpointer p)
{
    return *static_cast<const D *>(p);
}

// Connects every signal of a data channel (open, close, error, both kinds of
// message, buffered amount low); `events` runs on GStreamer threads with the
// kind (RtcDataChannel::Event) and the message bytes or error text.
using ChannelEvents = std::function<void(int kind, QByteArray bytes)>;
void watchChannel(GstWebRTCDataChannel *channel, ChannelEvents events);

} // namespace hvt::media::glue

namespace hvt::media {
class FrameTap;
namespace glue {
// Links a new source pad of webrtcbin (on its streaming thread): video is
// decoded into the returned tap; anything else is consumed and dropped until a
// session plays it, and gives none.
std::shared_ptr<FrameTap> linkIncoming(GstElement *webrtc, GstPad *pad);
} // namespace glue
} // namespace hvt::media
