/*
 * Paints a rounded panel whose fill and border come from the current theme at each paint, unless a
 * fill function has been set.
 */
#include "kit/card.h"

#include "kit/theme.h"

#include <QPainter>

namespace hvt {

Card::Card(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void Card::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void Card::setFill(ThemeColor fill)
{
    m_fill = std::move(fill);
    // Setting a fill overwrites the border choice, so setBorderVisible has to come after it. An
    // empty fill brings the border back.
    m_border = !m_fill;
    update();
}

void Card::setBorderVisible(bool visible)
{
    m_border = visible;
    update();
}

QColor Card::fillColor() const
{
    return m_fill ? m_fill(currentTheme()) : currentTheme().cardFill;
}

void Card::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the 1 pixel border falls on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(fillColor());
    p.setPen(m_border ? QPen(t.cardBorder, 1) : Qt::NoPen);
    p.drawRoundedRect(r, m_radius, m_radius);
}

} // namespace hvt
