/*
 * Draws the location icons as vector shapes in a square of 24 units centred on (12, 12), and
 * glyph() picks the paint function for an enum value. The strokes use the pen the painter arrives
 * with, and solid parts borrow that pen's colour as their brush, so an icon follows the caller's
 * colour. Where an icon mixes both, the outlines come before the brush is set, because a brush
 * would fill them as well.
 */
#include "location/location_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace hvt {

namespace {

// The ticks start where the ring of radius 7 ends: the top one runs from y 2 to y 5, which is 12 -
// 7. Three icons build on this shape, so a change here alters them together.
void crosshair(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 7, 7);
    p.drawLine(QPointF(12, 2), QPointF(12, 5));
    p.drawLine(QPointF(12, 19), QPointF(12, 22));
    p.drawLine(QPointF(2, 12), QPointF(5, 12));
    p.drawLine(QPointF(19, 12), QPointF(22, 12));
}

void paintMyLocation(QPainter &p)
{
    crosshair(p);
    // Set after the ring is drawn, so just the centre dot is solid.
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
}

// Runs from the tip at (12, 21.5) up the left side, over the top at y 2.5 and down the right. The
// sides mirror each other, x against 24 - x, as 8.2 and 15.8 do, so a change to one needs its
// partner changed too.
QPainterPath pinShape()
{
    QPainterPath path;
    path.moveTo(12, 21.5);
    path.cubicTo(12, 21.5, 5, 14.5, 5, 9.5);
    path.cubicTo(5, 5.5, 8.2, 2.5, 12, 2.5);
    path.cubicTo(15.8, 2.5, 19, 5.5, 19, 9.5);
    path.cubicTo(19, 14.5, 12, 21.5, 12, 21.5);
    path.closeSubpath();
    return path;
}

void paintLocationOff(QPainter &p)
{
    p.drawPath(pinShape());
    p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void paintLocationSearching(QPainter &p)
{
    crosshair(p);
    // The stroke ends about 3.5 units from the centre, well inside the ring of radius 7, so the
    // two do not touch.
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
}

void paintMap(QPainter &p)
{
    QPainterPath path;
    path.moveTo(3, 6);
    path.lineTo(9, 4);
    path.lineTo(15, 6);
    path.lineTo(21, 4);
    path.lineTo(21, 18);
    path.lineTo(15, 20);
    path.lineTo(9, 18);
    path.lineTo(3, 20);
    path.closeSubpath();
    p.drawPath(path);
    // The folds join the outline's corners at x 9 and x 15 and have to move with them.
    p.drawLine(QPointF(9, 4), QPointF(9, 18));
    p.drawLine(QPointF(15, 6), QPointF(15, 20));
}

void paintShare(QPainter &p)
{
    p.drawEllipse(QPointF(18, 5), 2.5, 2.5);
    p.drawEllipse(QPointF(6, 12), 2.5, 2.5);
    p.drawEllipse(QPointF(18, 19), 2.5, 2.5);
    // The lines stop at the circles' edges, not their centres: (8.2, 10.8) is about 2.5 units from
    // (6, 12), which is the radius.
    p.drawLine(QPointF(8.2, 10.8), QPointF(15.8, 6.2));
    p.drawLine(QPointF(8.2, 13.2), QPointF(15.8, 17.8));
}

void paintLink(QPainter &p)
{
    // A corner radius of 3.5 is half the height of 7, so the ends are full half circles. The links
    // overlap by one unit, from x 11.5 to 12.5.
    p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
}

void paintDirections(QPainter &p)
{
    QPainterPath diamond;
    diamond.moveTo(12, 2.5);
    diamond.lineTo(21.5, 12);
    diamond.lineTo(12, 21.5);
    diamond.lineTo(2.5, 12);
    diamond.closeSubpath();
    p.drawPath(diamond);
    QPainterPath arrow;
    arrow.moveTo(9, 15);
    arrow.lineTo(9, 11);
    arrow.lineTo(15, 11);
    p.drawPath(arrow);
    p.drawLine(QPointF(13, 9), QPointF(15, 11));
    p.drawLine(QPointF(13, 13), QPointF(15, 11));
}

void paintGpsFixed(QPainter &p)
{
    crosshair(p);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void paintWifi(QPainter &p)
{
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 45 and
    // 90 give the top quarter of the circle. The three rectangles share the centre (12, 15), with
    // radii 10, 6.5 and 3.
    p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
    p.drawArc(QRectF(5.5, 8.5, 13, 13), 45 * 16, 90 * 16);
    p.drawArc(QRectF(9, 12, 6, 6), 45 * 16, 90 * 16);
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 19), 1.2, 1.2);
}

// Draws a rounded square with a point at the bottom and a head and shoulders inside. When filled,
// the figure turns white, since in the body's own colour it could not be seen.
void personPin(QPainter &p, bool filled)
{
    QPainterPath body;
    body.moveTo(12, 22);
    body.lineTo(9, 19);
    body.lineTo(5.5, 19);
    body.quadTo(3.5, 19, 3.5, 17);
    body.lineTo(3.5, 4.5);
    body.quadTo(3.5, 2.5, 5.5, 2.5);
    body.lineTo(18.5, 2.5);
    body.quadTo(20.5, 2.5, 20.5, 4.5);
    body.lineTo(20.5, 17);
    body.quadTo(20.5, 19, 18.5, 19);
    body.lineTo(15, 19);
    body.closeSubpath();
    if (filled) {
        // Has to come before the pen turns white below, because the body takes its colour from the
        // caller's pen.
        p.setBrush(p.pen().color());
        p.drawPath(body);
        // The width is fixed at 1.6 here, so the shoulders of the filled icon do not follow the
        // width of the caller's pen.
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
    } else {
        p.drawPath(body);
    }
    p.drawEllipse(QPointF(12, 8), 2.2, 2.2);
    QPainterPath shoulders;
    shoulders.moveTo(7.5, 15.5);
    shoulders.quadTo(12, 10.5, 16.5, 15.5);
    // Qt fills an open path as if it were closed, so the head's white brush is removed to leave
    // the shoulders a plain line.
    p.setBrush(Qt::NoBrush);
    p.drawPath(shoulders);
}

void paintPersonPin(QPainter &p)
{
    personPin(p, false);
}

void paintPersonPinFilled(QPainter &p)
{
    personPin(p, true);
}

// Three slider rows, each with a gap and an upright bar at its middle: the first row is open from
// x 11 to 17 with its bar at 14, the second from 6 to 12 with 9, the third from 13 to 19 with 16.
void paintTune(QPainter &p)
{
    p.drawLine(QPointF(3, 6), QPointF(11, 6));
    p.drawLine(QPointF(17, 6), QPointF(21, 6));
    p.drawLine(QPointF(3, 12), QPointF(6, 12));
    p.drawLine(QPointF(12, 12), QPointF(21, 12));
    p.drawLine(QPointF(3, 18), QPointF(13, 18));
    p.drawLine(QPointF(19, 18), QPointF(21, 18));
    p.drawLine(QPointF(14, 3.5), QPointF(14, 8.5));
    p.drawLine(QPointF(9, 9.5), QPointF(9, 14.5));
    p.drawLine(QPointF(16, 15.5), QPointF(16, 20.5));
}

void paintRinging(QPainter &p)
{
    QPainterPath bell;
    bell.moveTo(5, 17);
    bell.lineTo(19, 17);
    bell.lineTo(17.5, 15);
    bell.lineTo(17.5, 10.5);
    bell.cubicTo(17.5, 7, 15, 4.5, 12, 4.5);
    bell.cubicTo(9, 4.5, 6.5, 7, 6.5, 10.5);
    bell.lineTo(6.5, 15);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
    // The waves are arcs of 140 degrees that face outwards: 110 to 250 is centred on 180, the
    // left, and -70 to 70 on 0, the right.
    p.drawArc(QRectF(1, 5, 5, 8), 110 * 16, 140 * 16);
    p.drawArc(QRectF(18, 5, 5, 8), -70 * 16, 140 * 16);
}

void paintAttribution(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    // Set last, so the outer ring stays open and just the dot above the stroke is filled.
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 7.8), 0.6, 0.6);
}

} // namespace

Glyph glyph(LocationIcon icon)
{
    switch (icon) {
    case LocationIcon::myLocation:
        return Glyph(paintMyLocation);
    case LocationIcon::locationOff:
        return Glyph(paintLocationOff);
    case LocationIcon::locationSearching:
        return Glyph(paintLocationSearching);
    case LocationIcon::map:
        return Glyph(paintMap);
    case LocationIcon::share:
        return Glyph(paintShare);
    case LocationIcon::link:
        return Glyph(paintLink);
    case LocationIcon::directions:
        return Glyph(paintDirections);
    case LocationIcon::gpsFixed:
        return Glyph(paintGpsFixed);
    case LocationIcon::wifi:
        return Glyph(paintWifi);
    case LocationIcon::personPin:
        return Glyph(paintPersonPin);
    case LocationIcon::personPinFilled:
        return Glyph(paintPersonPinFilled);
    case LocationIcon::tune:
        return Glyph(paintTune);
    case LocationIcon::ringing:
        return Glyph(paintRinging);
    case LocationIcon::attribution:
        return Glyph(paintAttribution);
    }
    // The switch has no default, which lets a compiler warn when a new icon has no case. A value
    // without a case ends here with a default Glyph.
    return {};
}

} // namespace hvt
