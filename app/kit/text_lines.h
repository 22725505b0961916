#pragma once

// A text broken for a box of a fixed number of lines.

#include <QFont>
#include <QRect>
#include <QStringList>

class QPainter;

namespace hvt {

// Up to two lines of `text` in `width`, the second cut with an ellipsis. A
// Chinese, Japanese or Korean word stays whole on its line while it fits
// (see keepCjkWordsWhole); a word wider than `width` is broken inside.
QStringList twoLines(const QString &text, const QFont &font, int width);

// The text of a short caption with no line break between two letters of a
// Chinese, Japanese or Korean word: Qt breaks those scripts after any letter
// ("シャットダウ" over "ン"), which reads well in a paragraph and badly on a
// button. It still breaks at spaces, after a Japanese phrase's particle
// ("インターネットを" + "ブロック") and where other scripts allow; the marks it
// adds (U+2060) draw nothing.
QString keepCjkWordsWhole(const QString &text);

// The width of the widest part of a caption that no line break splits (its
// longest word, a Chinese, Japanese or Korean word taken whole): the least
// width that shows the caption without cutting a word.
int widestUnbreakable(const QString &text, const QFont &font);

// Draws a label's plain `text` in `box` as QPainter::drawText does with
// `flags` (alignment, Qt::TextWordWrap, the forced direction, Qt::TextDontClip),
// save that a wrapped right-to-left text set to the right keeps every line
// inside the box.
void drawLabelText(QPainter &painter, const QRect &box, int flags, const QString &text);

} // namespace hvt
