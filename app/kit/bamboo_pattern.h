#pragma once

// The decorative leaf pattern behind the device header card: nine leaves from
// a fixed-seed sequence, so the pattern is the same on every paint and run and
// only scales with the area. Mirrored in right-to-left layouts.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <array>

class QPainter;

namespace hvt {

class BambooPattern {
public:
    struct Leaf {
        qreal x, y, length, angle; // x and y as fractions of the area; angle in radians
    };

    explicit BambooPattern(const QColor &color = QColor(255, 255, 255, 31));

    const QColor &color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    // The owner repaints only when this says so.
    bool shouldRepaint(const BambooPattern &old) const { return old.m_color != m_color; }

    void paint(QPainter &painter, const QRectF &area, bool mirrored = false) const;

    // The nine leaves, in drawing order.
    static const std::array<Leaf, 9> &leaves();
    // The outline of one leaf of length `length`, from the origin along +x.
    static QPainterPath leafPath(qreal length);

private:
    QColor m_color;
};

} // namespace hvt
