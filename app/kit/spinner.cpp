/*
 * Draws a turning arc from the time elapsed since the widget was last shown. Because no frames are
 * counted, a late tick skips ahead instead of slowing the motion. The timer only requests
 * repaints, and hiding the widget stops it.
 */
#include "kit/spinner.h"

#include "kit/theme.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>

namespace hvt {

Spinner::Spinner(int size, qreal stroke, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(stroke)
{
    setFixedSize(size, size);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setAccessibleName(QStringLiteral("…"));
}

void Spinner::setColor(ThemeColor color)
{
    m_color = std::move(color);
    update();
}

void Spinner::showEvent(QShowEvent *event)
{
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal elapsed = (QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000.0;
    // The arc grows and shrinks between 20° and 270° while the whole turns.
    const qreal phase = std::fmod(elapsed, 1.4) / 1.4;
    // The cosine eases both ends: phase 0 gives 20°, phase 0.5 gives 270°.
    const qreal sweep = 20 + 250 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    const qreal start = std::fmod(elapsed * 300.0, 360.0) + phase * 120;
    QPen pen(m_color ? m_color(t) : t.scheme.primary, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Keeps the whole stroke inside the widget: a stroke of 4 is inset by 2.5.
    const qreal inset = m_stroke / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negative values run
    // clockwise.
    p.drawArc(r, int(-start * 16), int(-sweep * 16));
}

} // namespace hvt
