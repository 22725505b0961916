/*
 * Measures and paints a pill-like button that may carry a leading icon or check mark. The size
 * hint and the paint handler work from the same padding, icon and gap numbers, so a change to one
 * needs the same change in the other. Whatever alters the width, including the checked state, must
 * also call updateGeometry, or the layout keeps the old size and the label is cut short.
 */
#include "kit/chip.h"

#include "kit/theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace hvt {

namespace {
constexpr int chipHeight = 32;
constexpr int chipIcon = 18;
} // namespace

Chip::Chip(const QString &text, Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(text);
    setCheckable(kind == Kind::choice);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setLeadingIcon(std::optional<Icon> icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void Chip::setShowCheckmark(bool show)
{
    m_checkmark = show;
    updateGeometry();
    update();
}

void Chip::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

QFont Chip::labelFont() const
{
    const Theme &t = currentTheme();
    // The heavier weight of a checked chip makes its text wider, so the size hint depends on the
    // checked state even without a check mark.
    return t.labelLarge.withWeight(isChecked() ? 600 : 500).font();
}

bool Chip::showsLeading() const
{
    return m_icon.has_value() || (isChecked() && m_checkmark);
}

QSize Chip::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    const int pad = m_compact ? 8 : 12;
    // Two pixels of slack: the border is drawn inside the box.
    int w = fm.horizontalAdvance(text()) + pad * 2 + 2;
    // The icon slot replaces the padding on its side. A normal chip grows by 8 + 18 + 6 - 12 = 20,
    // a compact one by 6 + 18 + 6 - 8 = 22.
    if (showsLeading())
        w += (m_compact ? 6 : 8) + chipIcon + 6 - pad;
    return { w, chipHeight };
}

void Chip::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Chip::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Chip::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void Chip::checkStateSet()
{
    QAbstractButton::checkStateSet();
    // A selected chip shows its check mark and grows by it.
    updateGeometry();
}

// Qt does not call checkStateSet for a change made from within nextCheckState, so a click needs
// its own geometry update.
void Chip::nextCheckState()
{
    QAbstractButton::nextCheckState();
    updateGeometry();
}

void Chip::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    const ColorScheme &s = t.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // The chip keeps its 32 height and is centred if the layout makes it taller. The 0.7 inset is
    // half the 1.4 selected border, which therefore stays inside the widget.
    const QRectF box = QRectF(0, (height() - chipHeight) / 2.0, width(), chipHeight).adjusted(0.7, 0.7, -0.7, -0.7);
    QColor fill = selected ? s.primaryContainer : t.chipFill;
    if (!isEnabled())
        fill = t.chipDisabledFill;
    QPen border(selected ? s.primary : s.outline, selected ? 1.4 : 1.0);
    if (!isEnabled())
        border.setColor(withOpacity(s.onSurface, 0.12));
    p.setPen(border);
    p.setBrush(fill);
    p.drawRoundedRect(box, 12, 12);
    if (isEnabled() && (m_hover || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(selected ? s.onPrimaryContainer : s.onSurface, isDown() ? 0.12 : 0.08));
        p.drawRoundedRect(box, 12, 12);
    }
    if (m_ring.visible(this)) {
        p.setPen(QPen(s.secondary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 12, 12);
    }
    QColor fg = selected ? s.onPrimaryContainer : s.onSurface;
    if (!isEnabled())
        fg = withOpacity(s.onSurface, 0.38);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pad = m_compact ? 8 : 12;
    QRectF textRect = box.adjusted(pad, 0, -pad, 0);
    if (showsLeading()) {
        const qreal lead = m_compact ? 6 : 8;
        // The icon sits at the start side, which is the right edge in a right-to-left layout.
        const qreal x = rtl ? box.right() - lead - chipIcon : box.left() + lead;
        const QRectF iconRect(x, box.center().y() - chipIcon / 2.0, chipIcon, chipIcon);
        // The check mark takes the place of the chip's own icon while selected. Otherwise
        // showsLeading() was true because m_icon holds a value, so it can be dereferenced.
        const Icon icon = (selected && m_checkmark) ? Icon::check : *m_icon;
        paintIcon(p, icon, iconRect, fg, isDirectional(icon) && rtl);
        if (rtl)
            textRect.setRight(iconRect.left() - 6);
        else
            textRect.setLeft(iconRect.right() + 6);
    }
    p.setFont(labelFont());
    p.setPen(fg);
    // The allowance keeps a chip at its hinted width from eliding its label. With a 50 wide text
    // and padding 12 the hint is 76, the inset box 74.6 and the text area 50.6, which becomes 53
    // here.
    const QString shown = p.fontMetrics().elidedText(text(), Qt::ElideRight, int(std::ceil(textRect.width())) + 2);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace hvt
