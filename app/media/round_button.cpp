#include "media/round_button.h"

#include "kit/text_lines.h"

#include <QFontMetrics>
#include <QPainter>

namespace hvt {

namespace {
constexpr int RoundCaptionGap = 6;
constexpr int RoundCaptionWidthExtra = 36;
} // namespace

RoundButton::RoundButton(Glyph icon, const QString &caption, int diameter, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_caption(caption)
    , m_diameter(diameter)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(caption);
    setToolTip(caption);
}

void RoundButton::setIconGlyph(Glyph icon)
{
    m_icon = icon;
    update();
}

void RoundButton::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    setAccessibleName(caption);
    setToolTip(caption);
    updateGeometry();
    update();
}

void RoundButton::setColors(const QColor &fill, const QColor &ink)
{
    m_fill = fill;
    m_ink = ink;
    update();
}

void RoundButton::setOff(bool off)
{
    m_off = off;
    update();
}

QFont RoundButton::captionFont() const
{
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    return small;
}

QString RoundButton::captionAsDrawn() const
{
    // Qt breaks those scripts after any letter; a word wider than the button
    // is broken all the same rather than drawn past its edges.
    return widestUnbreakable(m_caption, captionFont()) <= width() ? keepCjkWordsWhole(m_caption) : m_caption;
}

QSize RoundButton::sizeHint() const
{
    const QFontMetrics fm(captionFont());
    const int width = m_diameter + RoundCaptionWidthExtra;
    return { width, m_diameter + RoundCaptionGap + fm.lineSpacing() * m_lines };
}

void RoundButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - m_diameter) / 2.0, 0, m_diameter, m_diameter);
    QColor fill = m_off ? QColor(Qt::white) : m_fill;
    QColor ink = m_off ? QColor(Qt::black) : m_ink;
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.4);
        ink.setAlphaF(0.5);
    } else if (isDown()) {
        fill = fill.darker(120);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(-3, -3, 3, 3));
    }
    const qreal icon = m_diameter * 0.42;
    paintIcon(p, m_icon, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon), ink,
        layoutDirection() == Qt::RightToLeft && m_icon.directional);
    if (m_caption.isEmpty())
        return;
    p.setFont(captionFont());
    p.setPen(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 128));
    const QRectF text(0, m_diameter + RoundCaptionGap, width(), height() - m_diameter - RoundCaptionGap);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, captionAsDrawn());
}

} // namespace hvt
