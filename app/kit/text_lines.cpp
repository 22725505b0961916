#include "kit/text_lines.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace hvt {

QStringList twoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {};
    }
    first.setLineWidth(width);
    const int consumed = first.textStart() + first.textLength();
    layout.endLayout();
    QStringList lines { text.left(consumed).trimmed() };
    const QString rest = text.mid(consumed).trimmed();
    if (!rest.isEmpty())
        lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
    return lines;
}

} // namespace hvt
