#include "files/name_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace hvt::files {

namespace {

constexpr int MaxLines = 2;

} // namespace

NameLabel::NameLabel(const QString &name, const TextStyle &style, ThemeColor color, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_color(std::move(color))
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
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == MaxLines - 1) {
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
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), fm.lineSpacing()), int(Qt::AlignLeading | Qt::AlignVCenter), line);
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
