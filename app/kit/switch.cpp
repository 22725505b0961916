/*
 * Paints a radio mark and an on/off switch by hand in theme colours. The mark's state is fixed at
 * construction, while the switch takes its state from the button base class. Each change of that
 * state starts an animation of one position between 0 and 1, from which painting derives the
 * thumb's place, size and colour and the track's fill.
 */
#include "kit/switch.h"

#include "kit/animation.h"
#include "kit/theme.h"

#include <QPainter>

namespace hvt {

RadioMark::RadioMark(bool on, int size, Ink chosenInk, QWidget *parent)
    : QWidget(parent)
    , m_on(on)
    , m_chosenInk(chosenInk)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so the mark never takes a tap from its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadioMark::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    const QColor ink = m_on ? m_chosenInk(t) : t.scheme.onSurfaceVariant;
    const QPointF centre = QRectF(rect()).center();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    // With the 2 wide pen the ring reaches 10 from the centre, so a size under 20 would cut it.
    p.drawEllipse(centre, 9, 9);
    if (m_on) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(centre, 5, 5);
    }
}

Switch::Switch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_anim.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
}

void Switch::animateTo(bool checked)
{
    const qreal target = checked ? 1 : 0;
    m_anim.stop();
    const int ms = scaledDuration(150);
    // A hidden switch, or one with animations scaled to nothing, jumps straight to its final
    // position.
    if (ms <= 0 || !isVisible()) {
        m_pos = target;
        update();
        return;
    }
    m_anim.setDuration(ms);
    // Starting from the current position lets a change made halfway turn back without a jump.
    m_anim.setStartValue(m_pos);
    m_anim.setEndValue(target);
    m_anim.start();
}

void Switch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    animateTo(isChecked());
}

void Switch::nextCheckState()
{
    // Qt holds back checkStateSet() while it handles a click, so clicks need their own start of
    // the animation.
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void Switch::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Switch::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Switch::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    const ColorScheme &s = t.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    // Scale the 52×32 design into whatever height the layout gave.
    const qreal scale = std::min(width() / 52.0, height() / 32.0);
    // Centres the scaled design: a 104×32 widget gives scale 1 and a left offset of 26.
    p.translate((width() - 52 * scale) / 2, (height() - 32 * scale) / 2);
    p.scale(scale, scale);
    const QRectF track(1, 1, 50, 30);
    const bool on = isChecked();
    const QColor trackOn = s.primary;
    const QColor trackOff = s.surfaceContainerHighest;
    p.setPen(on ? Qt::NoPen : QPen(s.outline, 2));
    p.setBrush(blend(trackOff, trackOn, m_pos));
    // The off track is inset by 1 because its outline adds 1 outside, which gives both states the
    // same outer size.
    p.drawRoundedRect(track.adjusted(on ? 0 : 1, on ? 0 : 1, on ? 0 : -1, on ? 0 : -1), 15, 15);
    if (m_ring.visible(this)) {
        p.setPen(QPen(s.secondary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), 16, 16);
    }
    // The thumb's diameter is 16 when off and 24 when on, plus 4 while pressed.
    const qreal d = 16 + 8 * m_pos + (isDown() ? 4 : 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal offX = 16, onX = 36;
    qreal cx = offX + (onX - offX) * m_pos;
    if (rtl)
        cx = 52 - cx;
    const QPointF c(cx, 16);
    if (m_hover && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(on ? s.primary : s.onSurface, 0.08));
        p.drawEllipse(c, 20, 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(blend(s.outline, QColor(Qt::white), m_pos));
    p.drawEllipse(c, d / 2, d / 2);
}

} // namespace hvt
