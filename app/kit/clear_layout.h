#pragma once

// Emptying a layout that a screen fills again on a change.

class QLayout;

namespace hvt {

// Takes every item but the last `keep` out of `layout`. Widgets are hidden at
// once and deleted on a later turn of the loop (one of them may be the sender
// of the signal that asked for the redraw); nested layouts are emptied the same
// way and deleted, so none of their widgets is left behind without a layout.
void clearLayoutLater(QLayout *layout, int keep = 0);

} // namespace hvt
