#include "kit/tappable.h"

#include "kit/theme.h"

#include <QLayout>
#include <QPainter>

namespace hvt {

Tappable::Tappable(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // As tall as its content needs at the width it gets: a button's fixed
    // height would cut the second line of a wrapped text. As narrow as its
    // content can be: a button's width never goes under its preferred one,
    // which a wrapped text sets to its whole length on one line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap) {
            auto onTap = m_onTap; // the action may replace itself
            onTap();
        }
    });
}

void Tappable::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void Tappable::setFill(ThemeColor fill)
{
    m_fill = std::move(fill);
    update();
}

void Tappable::setBorder(ThemeColor border)
{
    m_border = std::move(border);
    update();
}

void Tappable::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    const bool on = bool(m_onTap);
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover, on);
    update();
}

QSize Tappable::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize Tappable::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

bool Tappable::hasHeightForWidth() const
{
    return layout() ? layout()->hasHeightForWidth() : false;
}

int Tappable::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

bool Tappable::hitButton(const QPoint &pos) const
{
    return m_onTap && rect().contains(pos);
}

void Tappable::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Tappable::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Tappable::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_border ? QPen(m_border(t), 1) : Qt::NoPen);
    p.setBrush(m_fill ? m_fill(t) : Qt::transparent);
    p.drawRoundedRect(r, m_radius, m_radius);
    if (m_onTap && (m_hover || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(t.scheme.onSurface, isDown() ? 0.10 : 0.05));
        p.drawRoundedRect(r, m_radius, m_radius);
    }
    if (m_onTap && m_ring.visible(this)) {
        p.setPen(QPen(t.scheme.secondary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), m_radius, m_radius);
    }
}

} // namespace hvt
