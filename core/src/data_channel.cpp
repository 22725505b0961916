#include "data_channel.h"

#include <QMetaObject>

namespace hvt {

MemoryChannel::MemoryChannel(MemoryChannelPair *pair)
    : DataChannel(pair)
    , m_pair(pair)
{
}

bool MemoryChannel::sendText(const QString &text)
{
    const qint64 size = text.toUtf8().size();
    return enqueue(Message { false, text, {} }, size);
}

bool MemoryChannel::sendBinary(const QByteArray &bytes)
{
    return enqueue(Message { true, {}, bytes }, bytes.size());
}

bool MemoryChannel::enqueue(Message message, qint64 size)
{
    if (!m_open)
        return false;
    m_outbox.push_back(std::move(message));
    m_buffered += size;
    m_peakBuffered = std::max(m_peakBuffered, bufferedAmount());
    scheduleDelivery();
    return true;
}

void MemoryChannel::scheduleDelivery()
{
    if (m_pair->delivery() != MemoryChannelPair::Delivery::Queued || m_paused || m_deliveryScheduled
        || m_outbox.empty())
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(this, &MemoryChannel::deliverQueued, Qt::QueuedConnection);
}

void MemoryChannel::deliverQueued()
{
    m_deliveryScheduled = false;
    if (!m_paused)
        deliver();
}

int MemoryChannel::deliver(int max)
{
    int count = 0;
    while (count < max && m_open && !m_outbox.empty()) {
        Message message = std::move(m_outbox.front());
        m_outbox.pop_front();
        m_buffered -= message.binary ? message.bytes.size() : message.text.toUtf8().size();
        ++count;
        if (message.binary)
            Q_EMIT m_peer->binaryReceived(message.bytes);
        else
            Q_EMIT m_peer->textReceived(message.text);
    }
    return count;
}

void MemoryChannel::setPaused(bool paused)
{
    m_paused = paused;
    scheduleDelivery();
}

void MemoryChannel::close()
{
    m_pair->close();
}

void MemoryChannel::shut()
{
    m_outbox.clear();
    m_buffered = 0;
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT closed();
}

MemoryChannelPair::MemoryChannelPair(Delivery delivery, QObject *parent)
    : QObject(parent)
    , m_delivery(delivery)
    , m_first(new MemoryChannel(this))
    , m_second(new MemoryChannel(this))
{
    m_first->m_peer = m_second;
    m_second->m_peer = m_first;
}

int MemoryChannelPair::deliverAll()
{
    int total = 0;
    for (;;) {
        const int n = m_first->deliver() + m_second->deliver();
        if (n == 0)
            return total;
        total += n;
    }
}

void MemoryChannelPair::close()
{
    m_first->shut();
    m_second->shut();
}

} // namespace hvt
