#include "dashboard/card_parts.h"

#include "kit/buttons.h"
#include "kit/theme.h"

#include <QPainter>
#include <QPushButton>

namespace hvt {

namespace {

const char *glyphPath(CardGlyph glyph)
{
    switch (glyph) {
    case CardGlyph::apps:
        return "M4 8h4V4H4v4zm6 12h4v-4h-4v4zm-6 0h4v-4H4v4zm0-6h4v-4H4v4zm6 0h4v-4h-4v4zm6-10v4h4V4h-4zm-6 "
               "4h4V4h-4v4zm6 6h4v-4h-4v4zm0 6h4v-4h-4v4z";
    case CardGlyph::update:
        return "M21 10.12h-6.78l2.74-2.82c-2.73-2.7-7.15-2.8-9.88-.1-2.73 2.71-2.73 7.08 0 9.79s7.15 2.71 9.88 "
               "0C18.32 15.65 19 14.08 19 12.1h2c0 1.98-.88 4.55-2.64 6.29-3.51 3.48-9.21 3.48-12.72 "
               "0-3.5-3.47-3.53-9.11-.02-12.58s9.14-3.47 12.65 0L21 3v7.12zM12.5 8v4.25l3.5 2.08-.72 1.21L11 13V8h1.5z";
    case CardGlyph::error:
        return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z";
    }
    return "";
}

QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

} // namespace

GlyphView::GlyphView(CardGlyph glyph, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { update(); });
}

void GlyphView::setGlyph(CardGlyph glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
}

void GlyphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderIconPath(painter, glyphPath(m_glyph), QRectF(rect()), m_color(currentTheme()));
}

QPushButton *makeErrorTextButton(const QString &text, QWidget *parent)
{
    QPushButton *button = makeButton(ButtonKind::text, text, parent);
    auto tint = [button] {
        const QColor error = currentTheme().scheme.error;
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:hover { background: %2; } "
                                             "QPushButton:pressed { background: %3; }")
                                  .arg(css(error), css(withOpacity(error, 0.08)), css(withOpacity(error, 0.12))));
    };
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, button, tint);
    tint();
    return button;
}

} // namespace hvt
