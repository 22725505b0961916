#pragma once

// A stamp the stand-in child draws into every frame of its screen video: the
// wall-clock time the frame was made and its number, as a row of black and
// white cells a decoder keeps (for measuring glass-to-glass latency), and the
// same as readable text under it.

#include <QImage>

#include <optional>

namespace hvt::fake {

struct FrameStamp {
    qint64 msecsSinceEpoch = 0;
    quint32 frame = 0; // kept modulo 65536
    bool operator==(const FrameStamp &) const = default;
};

inline constexpr int StampCell = 12;
inline constexpr int StampTimeBits = 44;
inline constexpr int StampFrameBits = 16;
// Two marker cells, the bits, one parity cell.
inline constexpr int StampCells = 2 + StampTimeBits + StampFrameBits + 1;

// Draws the stamp across the top of a 32-bit image (it must be at least
// StampCells × StampCell wide).
void drawFrameStamp(QImage &image, const FrameStamp &stamp);
// The stamp of a decoded frame; none when the cells do not read back as one.
std::optional<FrameStamp> readFrameStamp(const QImage &image);

} // namespace hvt::fake
