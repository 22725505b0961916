#pragma once

// Wide or narrow, and where secondary pages open: on a window at least 900
// wide a page slides in as a side sheet over the current screen; otherwise it
// replaces the screen as a full-window page. Either way the opener gets the
// page's result when it closes.

#include "kit/pending.h"

#include <QVariant>
#include <QWidget>

namespace hvt {

class Route;

inline constexpr int wideWindowWidth = 900;

// True when the window holding `context` is at least 900 wide.
bool isWide(const QWidget *context);

// A side-sheet route on wide windows, a full-page route otherwise.
Route *pageRoute(const QWidget *context, QWidget *page);

// Pushes pageRoute(context, page) on the navigator of `context`; resolves with
// the result the page closes with (no value when closed without one). Without
// a navigator the page is deleted and the result is no value.
Pending<QVariant> openPage(QWidget *context, QWidget *page);

// Closes the page that holds `context`, with no result: only when that page is
// the top route of its navigator and the navigator has a route to go back to.
void closePage(QWidget *context);
// The same, closing with a result for the opener.
void closePageWith(QWidget *context, const QVariant &result);

// Shows the child aligned to the top centre, no wider than maxWidth; a
// narrower space is passed through unchanged.
class MaxWidth : public QWidget {
    Q_OBJECT
public:
    MaxWidth(int maxWidth, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    int maxWidth() const { return m_maxWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();

    int m_maxWidth;
    QWidget *m_child;
};

} // namespace hvt
