/*
 * Draws the four line icons on a 24 by 24 grid. glyph() picks the paint function for an icon and
 * hands it on inside a Glyph, so the drawing happens when the Glyph is painted. The functions take
 * colour from the pen already set on the painter, which is what lets one drawing serve in
 * different tints.
 */
#include "lock/lock_icons.h"

#include <QPainter>

namespace hvt {

namespace {

void paintPin(QPainter &p)
{
    p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2.5, 2.5);
    // The dots are filled without an outline, so the pen's colour is read before the pen is
    // switched off.
    const QColor ink = p.pen().color();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (qreal x : { 7.0, 12.0, 17.0 })
        p.drawEllipse(QPointF(x, 12), 1.6, 1.6);
}

void paintFingerprint(QPainter &p)
{
    // Concentric open loops, as a fingertip's ridges.
    const QPointF centre(12, 13);
    // The radii come to 2.5, 5.1, 7.7 and 10.3. drawArc counts in sixteenths of a degree, hence
    // the factor 16; the arcs shorten outwards from 220 to 184 degrees.
    for (int i = 0; i < 4; ++i) {
        const qreal r = 2.5 + i * 2.6;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r * 1.15);
        p.drawArc(box, (20 + i * 6) * 16, (220 - i * 12) * 16);
    }
    p.drawLine(QPointF(12, 12), QPointF(12, 17));
}

void paintFace(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPen dot = p.pen();
    dot.setWidthF(2.6);
    dot.setCapStyle(Qt::RoundCap);
    p.save();
    p.setPen(dot);
    p.drawPoint(QPointF(9, 10));
    p.drawPoint(QPointF(15, 10));
    p.restore();
    p.drawArc(QRectF(8, 10, 8, 6), 200 * 16, 140 * 16);
}

void paintDevices(QPainter &p)
{
    // A laptop with a phone in front of it.
    p.drawRoundedRect(QRectF(3.5, 5, 13, 9), 1, 1);
    p.drawLine(QPointF(1.5, 17), QPointF(14, 17));
    p.drawRoundedRect(QRectF(16.5, 9, 6, 11), 1.2, 1.2);
}

} // namespace

Glyph glyph(LockIcon icon)
{
    switch (icon) {
    case LockIcon::pin:
        return Glyph(paintPin);
    case LockIcon::fingerprint:
        return Glyph(paintFingerprint);
    case LockIcon::face:
        return Glyph(paintFace);
    case LockIcon::devices:
        return Glyph(paintDevices);
    }
    return {};
}

} // namespace hvt
