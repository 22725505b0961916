#pragma once

// Focus rings show only while the keyboard moved the focus (Tab, Backtab, a
// shortcut), as a browser's :focus-visible does; a click or a programmatic
// focus draws none.

#include <QFocusEvent>
#include <QWidget>

namespace hvt {

class FocusRing {
public:
    void focusIn(const QFocusEvent *event)
    {
        const Qt::FocusReason r = event->reason();
        m_keyboard = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    }
    bool visible(const QWidget *widget) const { return m_keyboard && widget->hasFocus(); }

private:
    bool m_keyboard = false;
};

} // namespace hvt
