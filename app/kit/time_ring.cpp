#include "kit/time_ring.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

namespace hvt {

TimeRing::TimeRing(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(boxSize, boxSize);
    setChild(child);
}

void TimeRing::setFraction(std::optional<qreal> fraction)
{
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
}

void TimeRing::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    if (m_child) {
        // Hidden at once: until it is deleted it would draw under the new one.
        m_child->removeEventFilter(this);
        m_child->hide();
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        child->setParent(this);
        child->installEventFilter(this);
        child->show();
        placeChild();
    }
}

bool TimeRing::eventFilter(QObject *watched, QEvent *event)
{
    // The centre is no item of a layout: nothing else gives it room when what
    // it shows grows (a lock glyph turning into a time), and its texts would
    // be cut and drawn over each other in the old box.
    if (watched == m_child && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        placeChild();
    return QWidget::eventFilter(watched, event);
}

void TimeRing::setTrackColor(const QColor &color)
{
    m_track = color;
    update();
}

void TimeRing::setArcColor(const QColor &color)
{
    m_arc = color;
    update();
}

void TimeRing::setLowColor(const QColor &color)
{
    m_low = color;
    update();
}

QColor TimeRing::currentArcColor() const
{
    const qreal value = m_fraction.value_or(1.0);
    return value >= 0.15 ? m_arc : m_low;
}

qreal TimeRing::drawnShare() const
{
    return std::clamp(m_fraction.value_or(1.0), 0.0, 1.0);
}

void TimeRing::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

void TimeRing::placeChild()
{
    if (!m_child)
        return;
    // The layout is brought up to date first: its hint may still be the old one.
    if (QLayout *layout = m_child->layout())
        layout->activate();
    const QSize hint = m_child->sizeHint().boundedTo(size());
    m_child->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

void TimeRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = 0.09 * width();
    const QRectF ring = QRectF(rect()).adjusted(s / 2, s / 2, -s / 2, -s / 2);
    p.setPen(QPen(m_track, s));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    const qreal v = drawnShare();
    if (v <= 0)
        return;
    p.setPen(QPen(currentArcColor(), s, Qt::SolidLine, Qt::RoundCap));
    // From the top, clockwise (Qt's angles run counter-clockwise).
    p.drawArc(ring, 90 * 16, -qRound(v * 360 * 16));
}

} // namespace hvt
