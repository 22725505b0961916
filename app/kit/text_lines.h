#pragma once

// A text broken for a box of a fixed number of lines.

#include <QFont>
#include <QStringList>

namespace hvt {

// Up to two lines of `text` in `width`, the second cut with an ellipsis.
QStringList twoLines(const QString &text, const QFont &font, int width);

} // namespace hvt
