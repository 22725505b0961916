#pragma once

// One WebRTC data channel of a webrtcbin peer, as the DataChannel that the file
// link and the session controllers speak through. The peer that owns it hands
// it the channel's events, in order, on the Qt loop. No GStreamer header here:
// the channel is held as an opaque pointer.

#include "data_channel.h"

#include <QString>

namespace hvt::gst {

class WebrtcChannel : public hvt::DataChannel {
    Q_OBJECT
public:
    // What a GStreamer thread reports of a channel.
    enum Event { Open, Close, Text, Binary, Low, Error };

    // Largest message sent or accepted: what every peer accepts when the SDP
    // says nothing (RFC 8841).
    static constexpr qint64 MaxMessageSize = 65536;

    ~WebrtcChannel() override;

    const QString &label() const { return m_label; }
    // The subprotocol the channel was opened with; usually none.
    const QString &protocol() const { return m_protocol; }
    bool isOrdered() const { return m_ordered; }

    bool isOpen() const override { return m_open; }
    bool sendText(const QString &text) override;
    bool sendBinary(const QByteArray &bytes) override;
    qint64 bufferedAmount() const override;
    void close() override;

    // bufferedAmountLow fires when the send buffer drains to this many bytes.
    void setBufferedAmountLowThreshold(qint64 bytes);

Q_SIGNALS:
    void bufferedAmountLow();
    void failed(const QString &message);

protected:
    // Takes over a reference to `gstChannel` (a GstWebRTCDataChannel).
    WebrtcChannel(void *gstChannel, QObject *parent);

    // For the owning peer: an event of the channel, on the Qt loop.
    void deliver(int kind, const QByteArray &bytes);
    // For the owning peer: takes the open state a channel reached before anyone
    // listened (the other side opened it); true when it is open.
    bool adoptOpenState();
    // For the owning peer, once its pipeline has stopped: the channel is shut
    // and its reference dropped.
    void release();

private:
    void *m_channel;
    QString m_label;
    QString m_protocol;
    bool m_ordered = true;
    bool m_open = false;
    bool m_closedOnce = false;
};

} // namespace hvt::gst
