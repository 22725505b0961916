#pragma once

// Snack bars float at the bottom of the window, centred over what is left of
// it once the panes marked here (a side bar along one side, a bar of keys
// along the bottom) are set aside.

class QWidget;

namespace hvt {

// A pane along a side or the bottom of the window that snack bars leave clear
// while it shows.
void keepSnackBarsClear(QWidget *pane);

} // namespace hvt
