#pragma once

// Reassembly of the child's screen images, sent as numbered binary chunks on
// the frames channel when no video track carries the screen.

#include "pending_frames.h"

#include <QByteArray>

namespace hvt {

// The 12-byte little-endian header of one chunk, followed by its payload.
struct FrameChunk {
    static constexpr qsizetype HeaderSize = 12;
    static constexpr int MaxCount = 400;

    quint32 frameId = 0;
    quint16 index = 0;
    quint16 count = 0;
    quint16 width = 0;
    quint16 height = 0;

    // The header of `message`; false when it is too short to hold one and a payload.
    static bool read(const QByteArray &message, FrameChunk &chunk);
    // A whole message (header and payload), as the child writes it.
    static QByteArray encode(const FrameChunk &chunk, QByteArrayView payload);
};

class ScreenFrames {
public:
    // A peer can start frames it never finishes; only this many wait at once,
    // holding at most MaxPendingBytes of payload, the oldest dropped first.
    static constexpr int MaxPendingFrames = 8;
    static constexpr qsizetype MaxPendingBytes = 64 * 1024 * 1024;

    // Takes one binary message; true when it completed a frame. Malformed
    // messages are ignored. The message's bytes are kept, not copied, until
    // its frame completes or is dropped.
    bool add(const QByteArray &message);
    void clear();

    // The latest complete frame (the encoded image); empty at first.
    const QByteArray &frame() const { return m_frame; }
    bool hasFrame() const { return m_hasFrame; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    int pendingCount() const { return m_pending.count(); }
    qsizetype pendingBytes() const { return m_pending.bytes(); }

private:
    void complete(const FrameChunk &chunk);

    // Each slot holds the whole received message; its payload starts at HeaderSize.
    PendingFrames<quint32, QByteArray> m_pending { MaxPendingFrames, MaxPendingBytes };
    QByteArray m_frame;
    bool m_hasFrame = false;
    int m_width = 0;
    int m_height = 0;
};

} // namespace hvt
