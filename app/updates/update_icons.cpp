#include "updates/update_icons.h"

#include <QPainter>

namespace hvt {

namespace {

void paintInstall(QPainter &p)
{
    // A circle nearly closed by an arrow, and a downward arrow inside.
    p.drawArc(QRectF(3, 3, 18, 18), 60 * 16, 300 * 16);
    p.drawLine(QPointF(16.5, 3.2), QPointF(16.8, 7.6));
    p.drawLine(QPointF(16.8, 7.6), QPointF(12.5, 7.4));
    p.drawLine(QPointF(12, 9), QPointF(12, 16));
    p.drawLine(QPointF(9, 13.2), QPointF(12, 16.2));
    p.drawLine(QPointF(15, 13.2), QPointF(12, 16.2));
}

} // namespace

Glyph glyph(UpdateIcon icon)
{
    switch (icon) {
    case UpdateIcon::install:
        return Glyph(paintInstall);
    }
    return {};
}

} // namespace hvt
