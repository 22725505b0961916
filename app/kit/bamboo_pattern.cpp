/*
 * Generates a set of leaves once and paints them at positions relative to the given area. leaves()
 * draws four numbers per leaf from a seeded sequence, leafPath() turns a length into an outline,
 * and paint() moves and rotates each outline into place. Changing the seed or the order of the
 * draws changes the whole picture.
 */
#include "kit/bamboo_pattern.h"

#include <QPainter>

#include <cmath>
#include <cstdint>

namespace hvt {

namespace {

// A small generator with a fully specified sequence (std:: distributions may
// differ between standard libraries): 64-bit LCG, top 53 bits as [0, 1).
class Sequence {
public:
    explicit Sequence(std::uint64_t seed)
        : m_state(seed)
    {
    }
    double next()
    {
        // Unsigned overflow wraps at 64 bits and serves as the modulus. The shift leaves 53 bits,
        // which a double holds exactly, so the result stays below 1.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 11) / double(1ULL << 53);
    }

private:
    std::uint64_t m_state;
};

} // namespace

BambooPattern::BambooPattern(const QColor &color)
    : m_color(color)
{
}

const std::array<BambooPattern::Leaf, 9> &BambooPattern::leaves()
{
    static const std::array<Leaf, 9> list = [] {
        std::array<Leaf, 9> out {};
        Sequence random(7);
        for (Leaf &leaf : out) {
            const double r1 = random.next();
            const double r2 = random.next();
            const double r3 = random.next();
            const double r4 = random.next();
            // x runs from 0.45 to 1.05 and y from -0.1 to 1, so a leaf may start outside the area
            // and be clipped. Lengths of 40 to 90 are in painter units, not fractions.
            leaf.x = 0.45 + 0.6 * r1;
            leaf.y = -0.1 + 1.1 * r2;
            leaf.length = 40 + 50 * r3;
            leaf.angle = -0.9 + 0.7 * r4;
        }
        return out;
    }();
    return list;
}

QPainterPath BambooPattern::leafPath(qreal length)
{
    QPainterPath path(QPointF(0, 0));
    // A quadratic curve gets half way to its control point: at length 50 the control points lie 8
    // off the axis, and the leaf is 8 wide in the middle.
    path.quadTo(QPointF(length / 2, -0.16 * length), QPointF(length, 0));
    path.quadTo(QPointF(length / 2, 0.16 * length), QPointF(0, 0));
    path.closeSubpath();
    return path;
}

void BambooPattern::paint(QPainter &painter, const QRectF &area, bool mirrored) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    if (mirrored) {
        // The origin moves to the right edge before x is flipped, so a leaf at 0.6 of the width
        // lands at 0.4.
        painter.translate(area.width(), 0);
        painter.scale(-1, 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    for (const Leaf &leaf : leaves()) {
        painter.save();
        painter.translate(leaf.x * area.width(), leaf.y * area.height());
        painter.rotate(leaf.angle * 180.0 / M_PI);
        painter.drawPath(leafPath(leaf.length));
        painter.restore();
    }
    painter.restore();
}

} // namespace hvt
