#pragma once

// Pieces the call pages share: the note an incoming-call page shows while
// another call runs (answering ends that call).

#include <QString>

class QWidget;

namespace hvt {

// A dark pill with a phone glyph and `label` (what the running call is), or
// none when no call runs (an empty label).
QWidget *runningCallNote(const QString &label, QWidget *parent = nullptr);

} // namespace hvt
