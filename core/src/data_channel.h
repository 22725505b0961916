#pragma once

// A message channel between the parent and a child device: reliable, ordered,
// text and binary messages, and a send buffer whose fill the sender can read to
// pace itself. The WebRTC data channels implement it; MemoryChannelPair links
// two ends in memory for tests and benchmarks.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <limits>

namespace hvt {

class DataChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    // Queues a message; false when the channel cannot take it (closed).
    virtual bool sendText(const QString &text) = 0;
    virtual bool sendBinary(const QByteArray &bytes) = 0;
    // Bytes handed to send…() that the channel has not passed on yet.
    virtual qint64 bufferedAmount() const = 0;
    virtual void close() = 0;

Q_SIGNALS:
    void opened();
    void textReceived(const QString &text);
    void binaryReceived(const QByteArray &bytes);
    void closed();
};

class MemoryChannelPair;

// One end of a MemoryChannelPair. What it sends waits in its outbox (and counts
// in its bufferedAmount) until delivered to the other end.
class MemoryChannel final : public DataChannel {
    Q_OBJECT
public:
    bool isOpen() const override { return m_open; }
    bool sendText(const QString &text) override;
    bool sendBinary(const QByteArray &bytes) override;
    qint64 bufferedAmount() const override { return m_buffered + m_extraBuffered; }
    void close() override;

    MemoryChannel *peer() const { return m_peer; }

    // Delivers up to `max` messages of the outbox to the peer, oldest first;
    // gives how many were delivered.
    int deliver(int max = std::numeric_limits<int>::max());
    qsizetype outboxCount() const { return qsizetype(m_outbox.size()); }
    // Adds to bufferedAmount, as a congested transport would.
    void setExtraBuffered(qint64 bytes) { m_extraBuffered = bytes; }
    // In queued delivery, stops (or resumes) passing messages on.
    void setPaused(bool paused);
    // The largest bufferedAmount seen since creation.
    qint64 peakBuffered() const { return m_peakBuffered; }

private:
    friend class MemoryChannelPair;
    struct Message {
        bool binary;
        QString text;
        QByteArray bytes;
    };

    explicit MemoryChannel(MemoryChannelPair *pair);
    bool enqueue(Message message, qint64 size);
    void scheduleDelivery();
    void deliverQueued();
    void shut();

    MemoryChannelPair *m_pair;
    MemoryChannel *m_peer = nullptr;
    std::deque<Message> m_outbox;
    qint64 m_buffered = 0;
    qint64 m_extraBuffered = 0;
    qint64 m_peakBuffered = 0;
    bool m_open = true;
    bool m_paused = false;
    bool m_deliveryScheduled = false;
};

// Two linked ends, open from the start. With Delivery::Queued, messages reach
// the other end on a later turn of the event loop; with Delivery::Manual, only
// when the test calls deliver().
class MemoryChannelPair final : public QObject {
    Q_OBJECT
public:
    enum class Delivery { Queued, Manual };

    explicit MemoryChannelPair(Delivery delivery = Delivery::Queued, QObject *parent = nullptr);

    MemoryChannel *first() const { return m_first; }
    MemoryChannel *second() const { return m_second; }
    Delivery delivery() const { return m_delivery; }

    // Delivers in both directions, messages sent during delivery included,
    // until both outboxes are empty; gives the number delivered.
    int deliverAll();
    // Closes both ends; undelivered messages are lost.
    void close();

private:
    Delivery m_delivery;
    MemoryChannel *m_first;
    MemoryChannel *m_second;
};

} // namespace hvt
