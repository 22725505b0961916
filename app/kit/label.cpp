/*
 * Gives a QLabel a colour that is looked up from the theme each time it is needed. The other
 * constructors end in the first one, which sets text, font, colour and alignment; after that a
 * theme change, a palette change or setColor leads to applyColor, which resolves m_color and
 * writes it into the palette. The elided and one-line flags choose between QLabel's size hints and
 * measured ones. Painting stays with QLabel except for elided text and some wrapped right-to-left
 * text.
 */
#include "kit/label.h"

#include "kit/text_lines.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace hvt {

QColor role::onSurface(const Theme &t)
{
    return t.scheme.onSurface;
}

QColor role::onSurfaceVariant(const Theme &t)
{
    return t.scheme.onSurfaceVariant;
}

QColor role::primary(const Theme &t)
{
    return t.scheme.primary;
}

QColor role::error(const Theme &t)
{
    return t.scheme.error;
}

Label::Label(const QString &text, const TextStyle &style, ThemeColor color, QWidget *parent)
    : QLabel(parent)
    , m_color(std::move(color))
{
    // Set before the text, so that QLabel does not first judge whether the text is markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setStyle(style);
    applyColor();
    alignToStart();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &Label::applyColor);
}

// The fixed colour becomes a role that ignores its theme, so applyColor has one kind of source to
// resolve.
Label::Label(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent)
    : Label(text, style, ThemeColor([color](const Theme &) { return color; }), parent)
{
}

// The text style is read once, here; only the colour is looked up again when the theme changes.
Label::Label(const QString &text, QWidget *parent)
    : Label(text, currentTheme().bodyMedium, ThemeColor(role::onSurface), parent)
{
}

void Label::setStyle(const TextStyle &style)
{
    setFont(style.font());
}

void Label::setColor(ThemeColor color)
{
    m_color = std::move(color);
    applyColor();
}

void Label::setColor(const QColor &color)
{
    setColor(ThemeColor([color](const Theme &) { return color; }));
}

QColor Label::color() const
{
    // Calling an empty ThemeColor would throw, so onSurface stands in for it.
    return m_color ? m_color(currentTheme()) : currentTheme().scheme.onSurface;
}

void Label::setElided(bool elided)
{
    m_elided = elided;
    // Eliding turns wrapping off and the old setting is not remembered: a caller that goes back to
    // setElided(false) and wants wrapped text sets word wrap again.
    setWordWrap(!elided && wordWrap());
    if (elided)
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    else if (sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy()); // as wide as its text again
    updateGeometry();
    update();
}

QSize Label::minimumSizeHint() const
{
    if (!m_elided)
        return QLabel::minimumSizeHint();
    const QFontMetrics fm(font());
    // Room for two ellipses is enough, so a layout may squeeze the label far below the width of
    // its text.
    return { fm.horizontalAdvance(QStringLiteral("…")) * 2, fm.height() };
}

void Label::setOneLineWhileItFits(bool on)
{
    m_oneLine = on;
    updateGeometry();
}

QSize Label::sizeHint() const
{
    // Only wrapped text takes this branch; when both flags are set, eliding wins.
    if (m_oneLine && wordWrap() && !m_elided) {
        const QMargins m = contentsMargins();
        // The extra pixel keeps the line from breaking at exactly its own width: text 100 wide
        // without margins asks for 101, and the height is then worked out for 101.
        const int width = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
        return { width, heightForWidth(width) };
    }
    if (!m_elided)
        return QLabel::sizeHint();
    const QFontMetrics fm(font());
    return { fm.horizontalAdvance(text()) + 1, fm.height() };
}

void Label::alignToStart()
{
    // AlignAbsolute pins the resolved side. In a right-to-left layout this gives AlignRight, and
    // without the flag a later visualAlignment call would flip it back to the left.
    const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading) | Qt::AlignAbsolute;
    m_startAlignment = (alignment() & Qt::AlignVertical_Mask) | start;
    setAlignment(m_startAlignment);
}

// m_startAlignment is compared with the current alignment to tell whether a caller has chosen
// another one; a chosen alignment survives a change of direction.
void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Still standing at the start (not aligned otherwise since): follow the new direction.
    if (event->type() == QEvent::LayoutDirectionChange && alignment() == m_startAlignment)
        alignToStart();
    // A new theme arrives as a palette change; re-resolve the role then.
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyColor();
}

void Label::applyColor()
{
    // setPalette sends a PaletteChange event before it returns, and changeEvent would call this
    // method again without end if the flag were not up.
    m_applying = true;
    QPalette p = palette();
    const QColor c = color();
    // With no colour group named, the colour goes to the disabled group too, unlike the button
    // text below.
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    // A label on a button (a tappable row) draws in the button's text role;
    // a disabled row keeps greying it as the button's own text.
    p.setColor(QPalette::Active, QPalette::ButtonText, c);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, c);
    setPalette(p);
    m_applying = false;
}

void Label::paintEvent(QPaintEvent *event)
{
    if (!m_elided) {
        // Qt draws wrapped right-to-left lines out of their box; the kit's
        // lines stay in it (drawLabelText). Selectable text is a document.
        const bool rightToLeft = text().isRightToLeft();
        // Resolved by the text's direction, though an alignment set by alignToStart is absolute
        // and passes through unchanged.
        const Qt::Alignment align
            = QStyle::visualAlignment(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, alignment());
        const bool selectable = textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Only wrapped, right-aligned, right-to-left text without selection or indent is drawn
        // here. An Arabic label in a right-to-left layout qualifies; the same label in a
        // left-to-right layout stands at the left and goes to QLabel.
        if (!wordWrap() || !rightToLeft || !(align & Qt::AlignRight) || selectable || indent() > 0) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        QStyleOption option;
        option.initFrom(this);
        // Read through the foreground role and not from color(), so a label that draws in the
        // button's role gets the disabled grey as well.
        painter.setPen(option.palette.color(foregroundRole()));
        const int m = margin();
        drawLabelText(painter, contentsRect().adjusted(m, m, -m, -m),
            int(align) | Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextForceRightToLeft, text());
        return;
    }
    QPainter painter(this);
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    painter.setPen(color());
    painter.drawText(r, int(align | Qt::TextSingleLine), shown);
    // Whether the text was cut is known only once it is measured against the painted width, so the
    // tool tip is set here. It replaces any tip set from outside while the label is elided.
    setToolTip(shown == text() ? QString() : text());
}

} // namespace hvt
