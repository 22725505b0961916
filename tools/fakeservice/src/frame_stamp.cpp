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
    bits.push_back(ones % 2 == 1);
    return bits;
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
    const QString label = QStringLiteral("frame %1   %2")
                              .arg(stamp.frame)
                              .arg(QDateTime::fromMSecsSinceEpoch(stamp.msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss.zzz")));
    QFont font = p.font();
    font.setPixelSize(StampCell * 2);
    font.setBold(true);
    p.setFont(font);
    const QRect box(8, StampCell + 6, StampCell * 30, StampCell * 3);
    p.fillRect(box, QColor(0, 0, 0, 160));
    p.setPen(Qt::white);
    p.drawText(box.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
}

std::optional<FrameStamp> readFrameStamp(const QImage &image)
{
    if (image.width() < StampCells * StampCell || image.height() < StampCell)
        return std::nullopt;
    auto cell = [&](int i) {
        const QRgb c = image.pixel(i * StampCell + StampCell / 2, StampCell / 2);
        return qGray(c) >= 128;
    };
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
