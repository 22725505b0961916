#include "files/name_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace hvt::files {

namespace {

// A text keeps its own direction (a Latin name in an Arabic window reads
// left to right, with a leading "." or a trailing ")" where it was, and
// "40 KB · 16/12/2026" keeps its order), and sits on the window's leading side.
int drawFlags(const QString &name, Qt::LayoutDirection window)
{
    const int side = window == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const int own = name.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    return side | Qt::AlignAbsolute | Qt::AlignVCenter | own;
}

} // namespace

NameLabel::NameLabel(const QString &name, const TextStyle &style, ThemeColor color, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_color(std::move(color))
    , m_maxLines(std::max(1, maxLines))
{
    setFont(style.font());
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(name);
    setAccessibleName(name);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QStringList NameLabel::linesAt(int width) const
{
    if (width <= 0 || m_name.isEmpty())
        return { m_name };
    const QFontMetrics fm(font());
    QTextLayout layout(m_name, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(m_name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest of the name, cut in the middle.
            const QString rest = m_name.mid(line.textStart());
            lines.append(fm.elidedText(rest, Qt::ElideMiddle, width));
            break;
        }
        lines.append(m_name.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int NameLabel::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    return int(linesAt(width).size()) * fm.lineSpacing();
}

QSize NameLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return { fm.horizontalAdvance(m_name) + 1, fm.lineSpacing() };
}

QSize NameLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return { fm.horizontalAdvance(QStringLiteral("…")) * 4, fm.lineSpacing() };
}

void NameLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color ? m_color(currentTheme()) : currentTheme().scheme.onSurface);
    const QFontMetrics fm(font());
    const QStringList lines = linesAt(width());
    // The lines sit in the middle of whatever height the row gives.
    int y = (height() - int(lines.size()) * fm.lineSpacing()) / 2;
    const int flags = drawFlags(m_name, layoutDirection());
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), fm.lineSpacing()), flags, line);
        y += fm.lineSpacing();
    }
}

void NameLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
}

} // namespace hvt::files
