#include "media/link_watch.h"

#include "media/gst_glue.h"

#include <algorithm>
#include <atomic>

namespace hvt::media {

struct LinkWatch::Activity {
    Activity() { g_weak_ref_init(&sctpEncoder, nullptr); }
    ~Activity() { g_weak_ref_clear(&sctpEncoder); }

    // Monotonic milliseconds; 0: never.
    std::atomic<qint64> heard { 0 };
    std::atomic<qint64> mediaHeard { 0 };
    std::atomic<qint64> awaitingSince { 0 };
    std::atomic<qint64> closedAt { 0 };
    std::atomic<qint64> heartbeatAt { 0 };
    std::atomic<bool> established { false };
    // The common header of what our SCTP sends in the association: its two
    // ports and the peer's verification tag; 0 until one went out.
    std::atomic<quint64> sctpHeader { 0 };
    GWeakRef sctpEncoder;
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

// The ports and the peer's tag of an SCTP packet of the established
// association (an INIT carries no tag yet); 0 for any other.
quint64 sctpHeaderOf(GstBuffer *buffer)
{
    guint8 head[13] = {};
    if (gst_buffer_extract(buffer, 0, head, sizeof head) < sizeof head)
        return 0;
    const quint32 tag = (quint32(head[4]) << 24) | (quint32(head[5]) << 16) | (quint32(head[6]) << 8) | head[7];
    const guint8 chunk = head[12];
    if (tag == 0 || chunk == 1 || chunk == 2 || chunk == 6 || chunk == 14) // INIT, INIT ACK, ABORT, SHUTDOWN COMPLETE
        return 0;
    const quint32 ports = (quint32(head[0]) << 24) | (quint32(head[1]) << 16) | (quint32(head[2]) << 8) | head[3];
    return (quint64(ports) << 32) | tag;
}

GstPadProbeReturn onLinkSctpSent(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto &a = **static_cast<ActivityPtr *>(data);
    if (GstBuffer *buffer = linkFirstBuffer(info)) {
        if (const quint64 header = sctpHeaderOf(buffer))
            a.sctpHeader = header;
        if (sctpAwaitsAnswer(buffer)) {
            qint64 none = 0;
            a.awaitingSince.compare_exchange_strong(none, linkNowMs());
        }
    }
    return GST_PAD_PROBE_OK;
}

// CRC-32C (Castagnoli), as SCTP checks its packets with.
quint32 crc32c(const guint8 *data, gsize size)
{
    quint32 crc = 0xffffffffu;
    for (gsize i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0x82f63b78u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One SCTP HEARTBEAT of the association: the peer's SCTP answers it with a
// HEARTBEAT ACK whatever its application does. Its information is shorter
// than the one our own SCTP puts in its heartbeats, so the answer, which
// echoes it, is dropped there as not its own.
QByteArray sctpHeartbeat(quint64 header, quint32 stamp)
{
    QByteArray packet(24, '\0');
    auto *p = reinterpret_cast<guint8 *>(packet.data());
    const quint32 ports = quint32(header >> 32);
    const quint32 tag = quint32(header);
    const guint8 fixed[] = { guint8(ports >> 24), guint8(ports >> 16), guint8(ports >> 8), guint8(ports),
        guint8(tag >> 24), guint8(tag >> 16), guint8(tag >> 8), guint8(tag), 0, 0, 0, 0, //
        4, 0, 0, 12, // HEARTBEAT, 12 bytes
        0, 1, 0, 8, // Heartbeat Info, 8 bytes
        guint8(stamp >> 24), guint8(stamp >> 16), guint8(stamp >> 8), guint8(stamp) };
    std::copy(std::begin(fixed), std::end(fixed), p);
    const quint32 crc = crc32c(p, 24);
    // SCTP stores the checksum low byte first.
    p[8] = guint8(crc);
    p[9] = guint8(crc >> 8);
    p[10] = guint8(crc >> 16);
    p[11] = guint8(crc >> 24);
    return packet;
}

// On a thread of GStreamer's pool, never the caller's: the heartbeat joins
// what the SCTP encoder sends, below the DTLS layer that encrypts it.
void sendLinkHeartbeat(GstElement *encoder, gpointer data)
{
    const auto &a = **static_cast<ActivityPtr *>(data);
    const quint64 header = a.sctpHeader;
    if (!header)
        return;
    const QByteArray packet = sctpHeartbeat(header, quint32(linkNowMs()));
    GstPad *src = gst_element_get_static_pad(encoder, "src");
    if (!src)
        return;
    gst_pad_push(src, gst_buffer_new_memdup(packet.constData(), gsize(packet.size())));
    gst_object_unref(src);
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
        g_weak_ref_set(&activity->sctpEncoder, element);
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

void LinkWatch::keepAlive()
{
    Activity &a = *m_activity;
    const qint64 now = linkNowMs();
    if (!a.established || !a.sctpHeader || a.awaitingSince || a.closedAt)
        return;
    if (now - a.heard < IdleMs || now - a.heartbeatAt < IdleMs)
        return;
    auto *encoder = static_cast<GstElement *>(g_weak_ref_get(&a.sctpEncoder));
    if (!encoder)
        return;
    a.heartbeatAt = now;
    // The answer is due from now on, and the peer has said nothing since it
    // was last heard: that silence counts.
    qint64 none = 0;
    a.awaitingSince.compare_exchange_strong(none, std::max<qint64>(a.heard, now - IdleMs));
    gst_element_call_async(encoder, sendLinkHeartbeat, new ActivityPtr(m_activity),
        [](gpointer data) { delete static_cast<ActivityPtr *>(data); });
    gst_object_unref(encoder);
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
