/*
 * Writes a time and frame number into the top row of an image as black and white cells, and reads
 * them back from a decoded picture. The writer turns the stamp into a bit list and paints one
 * square per bit, then a text label below. The reader samples the same squares in the same order,
 * so the two must change together.
 */
#include "frame_stamp.h"

#include <QDateTime>
#include <QPainter>

namespace hvt::fake {

namespace {

std::vector<bool> stampBits(const FrameStamp &stamp)
{
    std::vector<bool> bits;
    bits.push_back(true);
    bits.push_back(false);
    int ones = 0;
    // Highest bit first, as the reader shifts them in. Bits above the field widths are dropped:
    // frame 65537 is stored as 1, though the label shows it in full.
    for (int i = StampTimeBits - 1; i >= 0; --i) {
        const bool b = (quint64(stamp.msecsSinceEpoch) >> i) & 1;
        ones += b;
        bits.push_back(b);
    }
    for (int i = StampFrameBits - 1; i >= 0; --i) {
        const bool b = (stamp.frame >> i) & 1;
        ones += b;
        bits.push_back(b);
    }
    // Even parity over time and frame bits: one misread cell is caught, two cancel out.
    bits.push_back(ones % 2 == 1);
    return bits;
}

// 3×5 glyphs for the stamp's text, row by row from the top, 15 bits.
quint16 stampGlyph(QChar c)
{
    static const quint16 digits[10] = {
        0b111101101101111, 0b010110010010111, 0b111001111100111, 0b111001111001111, 0b101101111001001,
        0b111100111001111, 0b111100111101111, 0b111001001001001, 0b111101111101111, 0b111101111001111,
    };
    if (c.isDigit())
        return digits[c.digitValue()];
    if (c == QLatin1Char(':'))
        return 0b000010000010000;
    if (c == QLatin1Char('.'))
        return 0b000000000000010;
    if (c == QLatin1Char('#'))
        return 0b101111101111101;
    // A blank glyph, which is how the label's space is drawn.
    return 0;
}

} // namespace

void drawFrameStamp(QImage &image, const FrameStamp &stamp)
{
    if (image.width() < StampCells * StampCell || image.height() < StampCell * 4)
        return;
    QPainter p(&image);
    const std::vector<bool> bits = stampBits(stamp);
    for (int i = 0; i < int(bits.size()); ++i)
        p.fillRect(i * StampCell, 0, StampCell, StampCell, bits[size_t(i)] ? Qt::white : Qt::black);
    // Drawn with a bitmap font of its own: the stand-in has no font database,
    // and this runs on a streaming thread.
    const QString label = QStringLiteral("#%1 %2")
                              .arg(stamp.frame)
                              .arg(QDateTime::fromMSecsSinceEpoch(stamp.msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss.zzz")));
    constexpr int Pixel = 4;
    // Per character, three columns and a gap; the extra 3 leave a margin of two on both sides,
    // since the last gap is spare.
    const QRect box(8, StampCell + 6, (int(label.size()) * 4 + 3) * Pixel, 9 * Pixel);
    p.fillRect(box, QColor(0, 0, 0, 170));
    int x = box.left() + 2 * Pixel;
    const int y = box.top() + 2 * Pixel;
    for (const QChar c : label) {
        const quint16 rows = stampGlyph(c);
        // Bit 14 is the top left pixel; row 1, column 0 is bit 11.
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 3; ++col)
                if (rows & (1 << (14 - (r * 3 + col))))
                    p.fillRect(x + col * Pixel, y + r * Pixel, Pixel, Pixel, Qt::white);
        x += 4 * Pixel;
    }
}

std::optional<FrameStamp> readFrameStamp(const QImage &image)
{
    if (image.width() < StampCells * StampCell || image.height() < StampCell)
        return std::nullopt;
    auto cell = [&](int i) {
        // Samples the middle of the cell, farthest from edges that lossy compression blurs.
        const QRgb c = image.pixel(i * StampCell + StampCell / 2, StampCell / 2);
        return qGray(c) >= 128;
    };
    // White then black, so a uniform picture is rejected at once.
    if (!cell(0) || cell(1))
        return std::nullopt;
    FrameStamp stamp;
    int ones = 0;
    int at = 2;
    quint64 ms = 0;
    for (int i = 0; i < StampTimeBits; ++i, ++at) {
        const bool b = cell(at);
        ones += b;
        ms = (ms << 1) | quint64(b);
    }
    quint32 frame = 0;
    for (int i = 0; i < StampFrameBits; ++i, ++at) {
        const bool b = cell(at);
        ones += b;
        frame = (frame << 1) | quint32(b);
    }
    if (cell(at) != (ones % 2 == 1))
        return std::nullopt;
    stamp.msecsSinceEpoch = qint64(ms);
    stamp.frame = frame;
    return stamp;
}

} // namespace hvt::fake
