/*
 * Bridges a GStreamer WebRTC data channel to Qt. The static callbacks reduce each GObject signal
 * to a kind and some bytes for the ChannelEvents handler, and onEvent() turns such pairs into Qt
 * signals and keeps the open and closed state. Sending needs both that open state and the channel
 * pointer, so it is refused before the Open event, after Close and after release().
 */
#include "media/rtc_data_channel.h"

#include "media/gst_glue.h"
#include "media/peer_connection.h"

#include <QDebug>

namespace hvt::media {

namespace {

GstWebRTCDataChannel *gstOf(void *channel)
{
    return static_cast<GstWebRTCDataChannel *>(channel);
}

using Events = glue::ChannelEvents;

void onOpen(GstWebRTCDataChannel *, gpointer data)
{
    glue::dataOf<Events>(data)(RtcDataChannel::Open, {});
}

void onClose(GstWebRTCDataChannel *, gpointer data)
{
    glue::dataOf<Events>(data)(RtcDataChannel::Close, {});
}

void onError(GstWebRTCDataChannel *, GError *error, gpointer data)
{
    glue::dataOf<Events>(data)(RtcDataChannel::Error, QByteArray(error ? error->message : "channel error"));
}

void onText(GstWebRTCDataChannel *, gchar *text, gpointer data)
{
    // The text is copied into the byte array, so the event does not depend on GStreamer's string
    // once the callback returns.
    glue::dataOf<Events>(data)(RtcDataChannel::Text, QByteArray(text ? text : ""));
}

void onData(GstWebRTCDataChannel *, GBytes *bytes, gpointer data)
{
    // size stays 0 when bytes is null, which makes an empty message rather than a read through a
    // null pointer.
    gsize size = 0;
    const auto *raw = bytes ? static_cast<const char *>(g_bytes_get_data(bytes, &size)) : nullptr;
    glue::dataOf<Events>(data)(RtcDataChannel::Binary, QByteArray(raw, qsizetype(size)));
}

void onLow(GstWebRTCDataChannel *, gpointer data)
{
    glue::dataOf<Events>(data)(RtcDataChannel::Low, {});
}

} // namespace

namespace glue {

void watchChannel(GstWebRTCDataChannel *channel, ChannelEvents events)
{
    // The signal names and callback signatures must match: G_CALLBACK casts the type away, so the
    // compiler cannot notice a wrong parameter list.
    connect(channel, "on-open", G_CALLBACK(onOpen), events);
    connect(channel, "on-close", G_CALLBACK(onClose), events);
    connect(channel, "on-error", G_CALLBACK(onError), events);
    connect(channel, "on-message-string", G_CALLBACK(onText), events);
    connect(channel, "on-message-data", G_CALLBACK(onData), events);
    connect(channel, "on-buffered-amount-low", G_CALLBACK(onLow), events);
}

} // namespace glue

RtcDataChannel::RtcDataChannel(void *gstChannel, PeerConnection *owner)
    : DataChannel(owner)
    , m_channel(gstChannel)
{
    // g_object_get() hands out a new string, freed below, and writes a gboolean, which is an int;
    // passing the address of a bool would overwrite its neighbours.
    gchar *label = nullptr;
    gboolean ordered = TRUE;
    g_object_get(gstOf(gstChannel), "label", &label, "ordered", &ordered, nullptr);
    m_label = QString::fromUtf8(label ? label : "");
    m_ordered = ordered;
    g_free(label);
}

RtcDataChannel::~RtcDataChannel()
{
    release();
}

// Gives up the one reference this object holds; the constructor adds none, so its caller hands one
// over. The exchange makes a second call, such as the destructor's, do nothing. No closed() is
// emitted.
void RtcDataChannel::release()
{
    m_open = false;
    if (auto *channel = std::exchange(m_channel, nullptr))
        gst_object_unref(channel);
}

bool RtcDataChannel::sendText(const QString &text)
{
    if (!m_open || !m_channel)
        return false;
    // The limit counts UTF-8 bytes, not characters: an "é" is one QChar but two bytes.
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > PeerConnection::maxMessageSize) {
        qWarning("media: a %lld-byte message is larger than a peer accepts", qlonglong(utf8.size()));
        return false;
    }
    GError *error = nullptr;
    const bool sent = gst_webrtc_data_channel_send_string_full(gstOf(m_channel), utf8.constData(), &error);
    // The caller learns only true or false; the error's details are freed here, and a null error
    // is accepted.
    g_clear_error(&error);
    return sent;
}

bool RtcDataChannel::sendBinary(const QByteArray &bytes)
{
    if (!m_open || !m_channel)
        return false;
    if (bytes.size() > PeerConnection::maxMessageSize) {
        qWarning("media: a %lld-byte message is larger than a peer accepts", qlonglong(bytes.size()));
        return false;
    }
    // The buffer travels with the bytes; no copy on the way to SCTP.
    auto *held = new QByteArray(bytes);
    // The heap copy shares its data with the caller's array and keeps it alive until the last
    // GBytes reference goes; if the caller changes its array meanwhile, that array detaches and
    // the queued bytes stay as they were.
    GBytes *data = g_bytes_new_with_free_func(
        held->constData(), gsize(held->size()), [](gpointer p) { delete static_cast<QByteArray *>(p); }, held);
    GError *error = nullptr;
    const bool sent = gst_webrtc_data_channel_send_data_full(gstOf(m_channel), data, &error);
    // Drops this function's reference only; the channel can hold its own until the bytes are sent.
    g_bytes_unref(data);
    g_clear_error(&error);
    return sent;
}

qint64 RtcDataChannel::bufferedAmount() const
{
    if (!m_channel)
        return 0;
    guint64 amount = 0;
    g_object_get(gstOf(m_channel), "buffered-amount", &amount, nullptr);
    return qint64(amount);
}

void RtcDataChannel::setBufferedAmountLowThreshold(qint64 bytes)
{
    // A negative threshold becomes 0; cast unsigned, -1 would be the largest 64-bit number. The
    // explicit guint64 matters because variadic arguments are not converted to the property's
    // type.
    if (m_channel)
        g_object_set(gstOf(m_channel), "buffered-amount-low-threshold", guint64(std::max<qint64>(0, bytes)), nullptr);
}

// Only asks for the close: m_open stays true until the Close event arrives, and that event emits
// closed().
void RtcDataChannel::close()
{
    if (m_channel && m_open)
        gst_webrtc_data_channel_close(gstOf(m_channel));
}

void RtcDataChannel::onEvent(int kind, const QByteArray &bytes)
{
    switch (kind) {
    case Open:
        // A repeated Open, or one that arrives after Close, is dropped, so a closed channel never
        // opens again.
        if (m_open || m_closedOnce)
            return;
        // Set before the signal, so a slot of opened() can already send.
        m_open = true;
        Q_EMIT opened();
        return;
    case Close:
        // closed() is emitted at most once, also for a channel that never opened.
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

} // namespace hvt::media
