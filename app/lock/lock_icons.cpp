#include "lock/lock_icons.h"

#include "kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace hvt {

namespace {

void paintPin(QPainter &p)
{
    p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2.5, 2.5);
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

void paintUpdate(QPainter &p)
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

void paintLockIcon(QPainter &painter, LockIcon icon, const QRectF &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case LockIcon::pin:
        paintPin(painter);
        break;
    case LockIcon::fingerprint:
        paintFingerprint(painter);
        break;
    case LockIcon::face:
        paintFace(painter);
        break;
    case LockIcon::devices:
        paintDevices(painter);
        break;
    case LockIcon::update:
        paintUpdate(painter);
        break;
    }
    painter.restore();
}

QIcon makeLockIcon(LockIcon icon, const QColor &color, int size)
{
    return paintedIcon(size, [&](QPainter &painter, const QRectF &rect) { paintLockIcon(painter, icon, rect, color); });
}

LockIconView::LockIconView(LockIcon icon, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LockIconView::setIcon(LockIcon icon)
{
    m_icon = icon;
    update();
}

void LockIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLockIcon(painter, m_icon, QRectF(rect()), m_color ? m_color(currentTheme()) : currentTheme().scheme.onSurface);
}

} // namespace hvt
