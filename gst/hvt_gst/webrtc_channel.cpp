/*
 * Adapts a GStreamer data channel to the DataChannel interface. Sends go straight to the GStreamer
 * object, while events come in through deliver(), which updates the open and closed flags before
 * it emits a signal. After release() the pointer is null, so sends return false and the buffered
 * amount reads as zero.
 */
#include "hvt_gst/webrtc_channel.h"

#include "hvt_gst/webrtc_glue.h"

#include <QDebug>

#include <utility>

namespace hvt::gst {

namespace {

GstWebRTCDataChannel *gstOf(void *channel)
{
    return static_cast<GstWebRTCDataChannel *>(channel);
}

bool fits(qsizetype size)
{
    // The limit counts encoded bytes, not characters: 30000 characters of three UTF-8 bytes each
    // make 90000 and are refused, while exactly 65536 bytes pass.
    if (size <= WebrtcChannel::MaxMessageSize)
        return true;
    qWarning("webrtc: a %lld-byte message is larger than a peer accepts", qlonglong(size));
    return false;
}

} // namespace

WebrtcChannel::WebrtcChannel(void *gstChannel, QObject *parent)
    : DataChannel(parent)
    , m_channel(gstChannel)
{
    gchar *label = nullptr;
    gchar *protocol = nullptr;
    gboolean ordered = TRUE;
    // g_object_get hands back copies of the strings, which must be freed here; either may be null.
    g_object_get(gstOf(gstChannel), "label", &label, "protocol", &protocol, "ordered", &ordered, nullptr);
    m_label = QString::fromUtf8(label ? label : "");
    m_protocol = QString::fromUtf8(protocol ? protocol : "");
    m_ordered = ordered;
    g_free(label);
    g_free(protocol);
}

WebrtcChannel::~WebrtcChannel()
{
    release();
}

void WebrtcChannel::release()
{
    m_open = false;
    // Clearing the pointer first makes a second call harmless, so the destructor can follow an
    // earlier release without a double unref.
    if (auto *channel = std::exchange(m_channel, nullptr))
        gst_object_unref(channel);
}

bool WebrtcChannel::adoptOpenState()
{
    if (!m_channel)
        return false;
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
    g_object_get(gstOf(m_channel), "ready-state", &state, nullptr);
    // A channel adopted here emits no opened(), and a later Open event is ignored because m_open
    // is already set.
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN && !m_closedOnce)
        m_open = true;
    return m_open;
}

bool WebrtcChannel::sendText(const QString &text)
{
    if (!m_open || !m_channel)
        return false;
    const QByteArray utf8 = text.toUtf8();
    if (!fits(utf8.size()))
        return false;
    GError *error = nullptr;
    const bool sent = gst_webrtc_data_channel_send_string_full(gstOf(m_channel), utf8.constData(), &error);
    g_clear_error(&error);
    return sent;
}

bool WebrtcChannel::sendBinary(const QByteArray &bytes)
{
    if (!m_open || !m_channel || !fits(bytes.size()))
        return false;
    // The buffer travels with the bytes; no copy on the way to SCTP.
    auto *held = new QByteArray(bytes);
    // GStreamer may keep the data after this call, so the last reference to the GBytes deletes the
    // held array.
    GBytes *data = g_bytes_new_with_free_func(
        held->constData(), gsize(held->size()), [](gpointer p) { delete static_cast<QByteArray *>(p); }, held);
    GError *error = nullptr;
    const bool sent = gst_webrtc_data_channel_send_data_full(gstOf(m_channel), data, &error);
    g_bytes_unref(data);
    g_clear_error(&error);
    return sent;
}

qint64 WebrtcChannel::bufferedAmount() const
{
    if (!m_channel)
        return 0;
    guint64 amount = 0;
    g_object_get(gstOf(m_channel), "buffered-amount", &amount, nullptr);
    return qint64(amount);
}

void WebrtcChannel::setBufferedAmountLowThreshold(qint64 bytes)
{
    // Without the clamp, -1 would turn into a huge unsigned threshold.
    if (m_channel)
        g_object_set(gstOf(m_channel), "buffered-amount-low-threshold", guint64(std::max<qint64>(0, bytes)), nullptr);
}

void WebrtcChannel::close()
{
    // m_open stays true until the Close event arrives.
    if (m_channel && m_open)
        gst_webrtc_data_channel_close(gstOf(m_channel));
}

void WebrtcChannel::deliver(int kind, const QByteArray &bytes)
{
    switch (kind) {
    case Open:
        if (m_open || m_closedOnce)
            return;
        m_open = true;
        Q_EMIT opened();
        return;
    case Close:
        // Closing is final and reported once, even for a channel that never opened.
        if (m_closedOnce)
            return;
        m_open = false;
        m_closedOnce = true;
        Q_EMIT closed();
        return;
    case Error:
        Q_EMIT failed(QString::fromUtf8(bytes));
        return;
    case Text:
        Q_EMIT textReceived(QString::fromUtf8(bytes));
        return;
    case Binary:
        Q_EMIT binaryReceived(bytes);
        return;
    case Low:
        Q_EMIT bufferedAmountLow();
        return;
    }
}

} // namespace hvt::gst
