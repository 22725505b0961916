#pragma once

// The pieces the family sheets share: a card to choose one of a few options
// (icon, bold title, subtitle and a radio mark; the chosen one outlined in the
// brand colour) and the rounded box around a list of check rows, outlined in
// the error colour while an empty choice is refused.

#include "kit/icons.h"

#include <QString>

class QWidget;

namespace hvt {

class Tappable;

Tappable *choiceCard(Glyph icon, const QString &title, const QString &subtitle, bool chosen);
QWidget *outlinedBox(bool error);

} // namespace hvt
