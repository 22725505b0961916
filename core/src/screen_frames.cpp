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

    Pending *entry = entryFor(chunk.frameId, chunk.count);
    if (!entry)
        return false;

    const qsizetype payload = message.size() - FrameChunk::HeaderSize;
    Slot &slot = entry->slots[chunk.index];
    const qsizetype replaced = slot.filled ? slot.message.size() - FrameChunk::HeaderSize : 0;
    if (!makeRoom(chunk.frameId, payload - replaced))
        return false;
    entry = &m_pending.at(chunk.frameId);
    Slot &target = entry->slots[chunk.index];
    if (!target.filled)
        ++entry->filled;
    target.message = message; // shares the received buffer
    target.filled = true;
    entry->bytes += payload - replaced;
    m_pendingBytes += payload - replaced;

    if (entry->filled < int(entry->slots.size()))
        return false;
    complete(chunk.frameId, chunk);
    return true;
}

ScreenFrames::Pending *ScreenFrames::entryFor(quint32 frameId, int count)
{
    if (auto it = m_pending.find(frameId); it != m_pending.end())
        return int(it->second.slots.size()) == count ? &it->second : nullptr;
    if (int(m_pending.size()) >= MaxPendingFrames) {
        // Frames arrive in id order: a newcomer older than every waiting frame is
        // the one to give up; otherwise the oldest waiting frame goes.
        auto oldest = m_pending.begin();
        if (frameId < oldest->first)
            return nullptr;
        drop(oldest);
    }
    Pending &entry = m_pending[frameId];
    entry.slots.resize(size_t(count));
    return &entry;
}

void ScreenFrames::drop(std::map<quint32, Pending>::iterator it)
{
    m_pendingBytes -= it->second.bytes;
    m_pending.erase(it);
}

// Keeps pending payload under MaxPendingBytes by dropping the oldest other
// frames; false (and the chunk's frame dropped) when that frame alone is too big.
bool ScreenFrames::makeRoom(quint32 keepId, qsizetype incoming)
{
    auto it = m_pending.begin();
    while (m_pendingBytes + incoming > MaxPendingBytes && it != m_pending.end()) {
        if (it->first == keepId)
            ++it;
        else
            drop(it++);
    }
    if (m_pendingBytes + incoming <= MaxPendingBytes)
        return true;
    drop(m_pending.find(keepId));
    return false;
}

void ScreenFrames::complete(quint32 frameId, const FrameChunk &chunk)
{
    auto done = m_pending.find(frameId);
    QByteArray frame(done->second.bytes, Qt::Uninitialized);
    char *out = frame.data();
    for (const Slot &slot : done->second.slots) {
        const qsizetype n = slot.message.size() - FrameChunk::HeaderSize;
        std::memcpy(out, slot.message.constData() + FrameChunk::HeaderSize, size_t(n));
        out += n;
    }
    // Older frames still incomplete will never be shown now.
    for (auto it = m_pending.begin(); it != m_pending.end() && it->first <= frameId;)
        drop(it++);

    m_frame = std::move(frame);
    m_hasFrame = true;
    m_width = chunk.width;
    m_height = chunk.height;
}

void ScreenFrames::clear()
{
    m_pending.clear();
    m_pendingBytes = 0;
    m_frame.clear();
    m_hasFrame = false;
}

} // namespace hvt
