#include "screen_frames.h"

#include <QtEndian>

#include <cstring>

namespace hvt {

bool FrameChunk::read(const QByteArray &message, FrameChunk &chunk)
{
    if (message.size() <= HeaderSize)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(message.constData());
    chunk.frameId = qFromLittleEndian<quint32>(p);
    chunk.index = qFromLittleEndian<quint16>(p + 4);
    chunk.count = qFromLittleEndian<quint16>(p + 6);
    chunk.width = qFromLittleEndian<quint16>(p + 8);
    chunk.height = qFromLittleEndian<quint16>(p + 10);
    return true;
}

QByteArray FrameChunk::encode(const FrameChunk &chunk, QByteArrayView payload)
{
    QByteArray out(HeaderSize + payload.size(), Qt::Uninitialized);
    auto *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(chunk.frameId, p);
    qToLittleEndian<quint16>(chunk.index, p + 4);
    qToLittleEndian<quint16>(chunk.count, p + 6);
    qToLittleEndian<quint16>(chunk.width, p + 8);
    qToLittleEndian<quint16>(chunk.height, p + 10);
    if (!payload.isEmpty())
        std::memcpy(p + HeaderSize, payload.data(), size_t(payload.size()));
    return out;
}

bool ScreenFrames::add(const QByteArray &message)
{
    FrameChunk chunk;
    if (!FrameChunk::read(message, chunk))
        return false;
    if (chunk.count == 0 || chunk.count > FrameChunk::MaxCount || chunk.index >= chunk.count)
        return false;

    const qsizetype payload = message.size() - FrameChunk::HeaderSize;
    // The slot shares the received buffer: the payload is copied once, into the frame.
    if (!m_pending.add(chunk.frameId, chunk.count, chunk.index, message, payload))
        return false;
    complete(chunk);
    return true;
}

void ScreenFrames::complete(const FrameChunk &chunk)
{
    const auto done = m_pending.take(chunk.frameId);
    QByteArray frame(done.bytes, Qt::Uninitialized);
    char *out = frame.data();
    for (const auto &slot : done.slots) {
        const auto payload = QByteArrayView(slot.payload).sliced(FrameChunk::HeaderSize);
        std::memcpy(out, payload.data(), size_t(payload.size()));
        out += payload.size();
    }
    m_frame = std::move(frame);
    m_hasFrame = true;
    m_width = chunk.width;
    m_height = chunk.height;
}

void ScreenFrames::clear()
{
    m_pending.clear();
    m_frame.clear();
    m_hasFrame = false;
}

} // namespace hvt
