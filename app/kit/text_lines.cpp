#include "kit/text_lines.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <string>

namespace hvt {

namespace {

constexpr QChar wordJoiner(0x2060);

// Letters of the scripts written without spaces between their words (and
// Korean syllables, which Qt breaks between too).
bool cjkLetter(char32_t c)
{
    if (c == 0x30FB) // the katakana middle dot ends a word
        return false;
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xFF66 && c <= 0xFF9F)
        || (c >= 0x20000 && c <= 0x2FFFF);
}

bool hiragana(char32_t c)
{
    return c >= 0x3041 && c <= 0x309F;
}

// Japanese breaks a phrase after its particle ("インターネットを" + "ブロック"):
// a line may end after one that a word in another script follows.
bool endsJapanesePhrase(char32_t particle, char32_t next)
{
    static const std::u32string particles = U"をのにがはでとへも";
    return particles.find(particle) != std::u32string::npos && !hiragana(next);
}

QString withoutJoiners(QString text)
{
    return text.remove(wordJoiner);
}

} // namespace

QString keepCjkWordsWhole(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    char32_t previous = 0;
    for (const char32_t c : text.toUcs4()) {
        if (cjkLetter(previous) && cjkLetter(c) && !endsJapanesePhrase(previous, c))
            out.append(wordJoiner);
        out.append(QString::fromUcs4(&c, 1));
        previous = c;
    }
    return out;
}

int widestUnbreakable(const QString &text, const QFont &font)
{
    // Laid out at no width, every line holds one run that cannot be broken.
    QTextLayout layout(keepCjkWordsWhole(text), font);
    layout.beginLayout();
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(0);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return int(std::ceil(widest));
}

QStringList twoLines(const QString &text, const QFont &font, int width)
{
    // A word wider than the whole box is broken where Qt allows after all.
    const QString kept = keepCjkWordsWhole(text);
    const QString &laid = widestUnbreakable(text, font) <= width ? kept : text;
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {};
    }
    first.setLineWidth(width);
    const int consumed = first.textStart() + first.textLength();
    layout.endLayout();
    QStringList lines { withoutJoiners(laid.left(consumed).trimmed()) };
    const QString rest = withoutJoiners(laid.mid(consumed).trimmed());
    if (!rest.isEmpty())
        lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
    return lines;
}

void drawLabelText(QPainter &painter, const QRect &box, int flags, const QString &text)
{
    const bool rightToLeft = flags & Qt::TextForceRightToLeft;
    if (!(flags & Qt::TextWordWrap) || !rightToLeft || !(flags & Qt::AlignRight)) {
        painter.drawText(box, flags, text);
        return;
    }
    // Qt's own drawing moves a right-to-left line that ends in a space (every
    // line but the last) left by that space, past the box it measured the
    // line for: "DNS" at a line's end loses its first letter. The lines are
    // broken and stacked as it does, and each is set at the box's right edge.
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, painter.font(), painter.device());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(painter.font(), painter.device()).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent(); // line.height() is rounded up
    }
    layout.endLayout();
    qreal top = box.top();
    if (flags & Qt::AlignBottom)
        top += box.height() - height;
    else if (flags & Qt::AlignVCenter)
        top += (box.height() - height) / 2;
    painter.save();
    if (!(flags & Qt::TextDontClip) && height > box.height())
        painter.setClipRect(box, Qt::IntersectClip);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        line.draw(&painter, QPointF(box.left() + box.width() - line.naturalTextWidth(), top));
    }
    painter.restore();
}

} // namespace hvt
