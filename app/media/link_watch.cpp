#include "media/link_watch.h"

#include "media/gst_glue.h"

#include <atomic>

namespace hvt::media {

struct LinkWatch::Activity {
    // Monotonic milliseconds; 0: never.
    std::atomic<qint64> heard { 0 };
    std::atomic<qint64> mediaHeard { 0 };
    std::atomic<qint64> awaitingSince { 0 };
    std::atomic<qint64> closedAt { 0 };
    std::atomic<bool> established { false };
};

namespace {

using ActivityPtr = std::shared_ptr<LinkWatch::Activity>;

qint64 linkNowMs()
{
    // Never 0, which means "never".
    return g_get_monotonic_time() / 1000 + 1;
}

// RFC 7983: what the first bytes of a packet on a WebRTC transport say it is.
bool isRtpMediaPacket(GstBuffer *buffer)
{
    guint8 head[2] = {};
    if (gst_buffer_extract(buffer, 0, head, 2) < 2 || head[0] < 128 || head[0] > 191)
        return false;
    return head[1] < 192 || head[1] > 223; // RTCP's packet types sit there
}

// An SCTP packet (after its 12-byte common header, chunks of type, flags and
// length, padded to 4 bytes) with a chunk the peer must answer: data, a
// heartbeat, a stream reset, the association's own set-up and shutdown.
bool sctpAwaitsAnswer(GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return false;
    bool awaits = false;
    gsize at = 12;
    while (!awaits && at + 4 <= map.size) {
        const guint8 type = map.data[at];
        const gsize length = (gsize(map.data[at + 2]) << 8) | map.data[at + 3];
        switch (type) {
        case 0: // DATA
        case 1: // INIT
        case 4: // HEARTBEAT
        case 7: // SHUTDOWN
        case 10: // COOKIE ECHO
        case 64: // I-DATA
        case 130: // RE-CONFIG
        case 192: // FORWARD TSN
            awaits = true;
            break;
        default:
            break;
        }
        if (length < 4)
            break;
        at += (length + 3) & ~gsize(3);
    }
    gst_buffer_unmap(buffer, &map);
    return awaits;
}

GstBuffer *linkFirstBuffer(GstPadProbeInfo *info)
{
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
        return GST_PAD_PROBE_INFO_BUFFER(info);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        return list && gst_buffer_list_length(list) > 0 ? gst_buffer_list_get(list, 0) : nullptr;
    }
    return nullptr;
}

GstPadProbeReturn onLinkReceived(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto &a = **static_cast<ActivityPtr *>(data);
    const qint64 now = linkNowMs();
    a.heard = now;
    a.awaitingSince = 0;
    if (GstBuffer *buffer = linkFirstBuffer(info); buffer && isRtpMediaPacket(buffer))
        a.mediaHeard = now;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn onLinkSctpSent(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto &a = **static_cast<ActivityPtr *>(data);
    if (GstBuffer *buffer = linkFirstBuffer(info); buffer && sctpAwaitsAnswer(buffer)) {
        qint64 none = 0;
        a.awaitingSince.compare_exchange_strong(none, linkNowMs());
    }
    return GST_PAD_PROBE_OK;
}

void probeLinkPad(GstElement *element, const char *pad, GstPadProbeType type, GstPadProbeCallback callback,
    const ActivityPtr &activity)
{
    GstPad *p = gst_element_get_static_pad(element, pad);
    if (!p)
        return;
    gst_pad_add_probe(
        p, type, callback, new ActivityPtr(activity), [](gpointer data) { delete static_cast<ActivityPtr *>(data); });
    gst_object_unref(p);
}

void onLinkAssociation(GstElement *, gboolean established, gpointer data)
{
    auto &a = *gst::dataOf<ActivityPtr>(data);
    if (established)
        a.established = true;
    else if (a.established.exchange(false))
        a.closedAt = linkNowMs();
}

void onLinkElementAdded(GstBin *, GstBin *, GstElement *element, gpointer data)
{
    const ActivityPtr &activity = gst::dataOf<ActivityPtr>(data);
    GstElementFactory *factory = gst_element_get_factory(element);
    const char *name = factory ? GST_OBJECT_NAME(factory) : "";
    if (g_strcmp0(name, "nicesrc") == 0) {
        probeLinkPad(element, "src", GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            onLinkReceived, activity);
    } else if (g_strcmp0(name, "sctpenc") == 0) {
        probeLinkPad(element, "src", GST_PAD_PROBE_TYPE_BUFFER, onLinkSctpSent, activity);
        gst::connect(element, "sctp-association-established", G_CALLBACK(onLinkAssociation), activity);
    }
}

} // namespace

LinkWatch::LinkWatch()
    : m_activity(std::make_shared<Activity>())
{
}

void LinkWatch::watch(void *pipeline)
{
    if (pipeline)
        gst::connect(pipeline, "deep-element-added", G_CALLBACK(onLinkElementAdded), m_activity);
}

bool LinkWatch::associationClosed() const
{
    return m_activity->closedAt != 0;
}

LinkWatch::Verdict LinkWatch::verdict() const
{
    const Activity &a = *m_activity;
    const qint64 heard = a.heard;
    const qint64 media = a.mediaHeard;
    const qint64 awaiting = a.awaitingSince;
    const qint64 closed = a.closedAt;
    qint64 silentSince = 0;
    if (closed)
        silentSince = closed - QuietMs; // said so itself: quiet at once
    else if (heard && media && heard - media < 1000)
        silentSince = heard; // it went quiet in the middle of its media
    else if (awaiting)
        silentSince = awaiting;
    if (!silentSince)
        return Verdict::Fine;
    const qint64 silence = linkNowMs() - silentSince;
    if (silence >= GoneMs)
        return Verdict::Gone;
    return silence >= QuietMs ? Verdict::Quiet : Verdict::Fine;
}

} // namespace hvt::media
