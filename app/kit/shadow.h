#pragma once

// Soft drop shadows for the painted surfaces (navigation bar, sheets, snack
// bars): a blurred rounded rectangle, cached per size so that sliding or
// repainting a surface costs one image draw.

#include <QColor>
#include <QRectF>

class QPainter;

namespace hvt {

// Paints the shadow of a rounded rectangle `rect` (the surface itself, not the
// shadow's extent), displaced by `offset` and spread by `blur`.
void paintShadow(
    QPainter &painter, const QRectF &rect, qreal radius, qreal blur, const QPointF &offset, const QColor &color);

// The shadow of a Material elevation (1–24) under a rounded rectangle.
void paintElevation(QPainter &painter, const QRectF &rect, qreal radius, int elevation);

} // namespace hvt
