#pragma once

// A WebRTC data channel of a PeerConnection, as the DataChannel the file link
// and the session controllers speak through. Its events come from GStreamer
// threads through the connection, in order, on the UI loop.

#include "data_channel.h"

#include <QString>

namespace hvt::media {

class PeerConnection;

class RtcDataChannel final : public hvt::DataChannel {
    Q_OBJECT
public:
    // What a GStreamer thread reports of the channel.
    enum Event { Open, Close, Text, Binary, Low, Error };

    ~RtcDataChannel() override;

    const QString &label() const { return m_label; }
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

private:
    friend class PeerConnection;

    RtcDataChannel(void *gstChannel, PeerConnection *owner);
    void onEvent(int kind, const QByteArray &bytes);
    void release();

    void *m_channel; // GstWebRTCDataChannel, referenced until release()
    QString m_label;
    bool m_ordered = true;
    bool m_open = false;
    bool m_closedOnce = false;
};

} // namespace hvt::media
