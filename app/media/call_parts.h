#pragma once

// Pieces the call pages share: their black page, and the note an
// incoming-call page shows while another call runs (answering ends that call).

#include <QString>

class QLabel;
class QWidget;

namespace hvt {

// Names a call page and paints it black: pictures, glyphs and texts of every
// call page sit on black in light and dark themes alike.
void makeCallPage(QWidget *page, const QString &name);

// The holder of a call page's content, in a scroll area that fills the page:
// a window too short for the content scrolls instead of cutting its texts.
QWidget *scrollingCallContent(QWidget *page);

// White text on a call page at `scale` times the base size: plain text,
// centred and wrapped (a page that wants one line says so).
QLabel *callLabel(const QString &text, qreal scale, bool bold = false, QWidget *parent = nullptr);

// A dark pill with a phone glyph and `label` (what the running call is), or
// none when no call runs (an empty label).
QWidget *runningCallNote(const QString &label, QWidget *parent = nullptr);

} // namespace hvt
