/*
 * Fills a widget's rectangle with an outline that has its own radius at each corner. Setters store
 * a value and request a repaint; colour and outline are worked out while painting, so they follow
 * the current theme and layout direction.
 */
#include "kit/surface.h"

#include "kit/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace hvt {

// Runs clockwise from the top edge. A radius of 0 skips its arc and leaves a square corner. Radii
// are not fitted to the rectangle, so the caller must keep them small enough.
QPainterPath roundedPath(const QRectF &r, qreal tl, qreal tr, qreal br, qreal bl)
{
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

Surface::Surface(QWidget *parent)
    : QWidget(parent)
{
}

void Surface::setRadii(const CornerRadii &radii)
{
    m_radii = radii;
    update();
}

void Surface::setFill(ThemeColor fill)
{
    m_fill = std::move(fill);
    update();
}

QColor Surface::fillColor() const
{
    return m_fill ? m_fill(currentTheme()) : currentTheme().scheme.surface;
}

QPainterPath Surface::shape() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const CornerRadii &c = m_radii;
    // Right-to-left swaps the sides: { 20, 0, 0, 20 } rounds the left corners normally and the
    // right ones here.
    if (rtl)
        return roundedPath(QRectF(rect()), c.topEnd, c.topStart, c.bottomStart, c.bottomEnd);
    return roundedPath(QRectF(rect()), c.topStart, c.topEnd, c.bottomEnd, c.bottomStart);
}

void Surface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    p.drawPath(shape());
}

} // namespace hvt
