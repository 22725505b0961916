#pragma once

// Pieces the call pages share: their black page, the note an incoming-call
// page shows while another call runs (answering ends that call), and the one
// page a call leaves behind.

#include "kit/pending.h"

#include <QString>
#include <QVariant>

class QLabel;
class QWidget;

namespace hvt {

class Navigator;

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

// Marks `page` as the page of one call, one-to-one or group. The computer
// runs one call at a time: a page opened for a new call (openCallPage) takes
// the place of every marked page.
void markCallSessionPage(QWidget *page);

// Shows `page`, the page of a call that starts, on `nav`, and closes the
// pages of earlier calls: each shows a call that has ended, or that ends as
// this one takes the camera and microphone. An ended call so leaves one page
// at most, and Back from it returns to where the parent was before the first.
Pending<QVariant> openCallPage(Navigator &nav, QWidget *page);

} // namespace hvt
