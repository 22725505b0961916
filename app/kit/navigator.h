#pragma once

// The window's page stack. Every page, side sheet, bottom sheet and dialog is a
// route on a Navigator, so "is this page on top" has one answer. Full pages
// cover the routes below them; popups (sheets, dialogs) dim them behind a
// barrier and take all pointer input and keyboard focus while open. No nested
// event loop: push() returns a Pending that resolves when the route is popped.

#include "kit/pending.h"

#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace hvt {

class Navigator;

class Route : public QWidget {
    Q_OBJECT
public:
    ~Route() override;

    QWidget *page() const { return m_page; }
    Navigator *navigator() const;
    // Covers and hides the routes below once it has entered.
    virtual bool isOpaque() const = 0;
    bool isClosing() const { return m_closing; }

    // A tap on the barrier or Escape asks to close (popups only).
    void setBarrierDismissible(bool dismissible);
    bool barrierDismissible() const { return m_dismissible; }

    qreal progress() const { return m_progress; }
    // The part of the route that is not barrier (pointer hits there are the page's).
    virtual QRect surfaceRect() const { return rect(); }
    // What the route is about (see setRouteSubject); empty: nothing in particular.
    const QString &subject() const { return m_subject; }

protected:
    explicit Route(QWidget *page, QWidget *parent = nullptr);

    // Places the surface for the current size, direction and progress.
    virtual void layoutContent() = 0;
    virtual QColor barrierColor() const { return Qt::transparent; }
    virtual int enterDuration() const { return 0; }
    virtual int exitDuration() const { return enterDuration(); }
    virtual QEasingCurve enterCurve() const { return QEasingCurve::OutCubic; }
    virtual QEasingCurve exitCurve() const { return QEasingCurve::InCubic; }
    virtual void progressChanged() { }

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class Navigator;
    void animateTo(qreal target, std::function<void()> done);

    QPointer<QWidget> m_page;
    Completer<QVariant> m_completer;
    QVariantAnimation m_anim;
    QMetaObject::Connection m_animDone;
    qreal m_progress = 0;
    bool m_dismissible = true;
    bool m_closing = false;
    QPointer<QWidget> m_focusBelow; // focus to give back when this route closes
    QString m_subject;
};

// Marks `widget` as about `subject` (a device's id): a route whose page is so
// marked is about it, and so is a route opened from inside a marked widget or
// from a route about it, such as a device's rule page, a sheet opened from its
// dashboard, or a dialog of that page. An empty subject marks a page that is
// about nothing in particular, wherever it was opened from.
// Navigator::closeSubject closes them all at once.
void setRouteSubject(QWidget *widget, const QString &subject);

// A full-window page.
class PageRoute : public Route {
    Q_OBJECT
public:
    explicit PageRoute(QWidget *page, QWidget *parent = nullptr);
    bool isOpaque() const override { return true; }

protected:
    void layoutContent() override;
};

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `context` (the nearest one up its parents).
    static Navigator *of(const QWidget *context);

    // Shows `page` as the first route (no animation); replaces nothing.
    void setRootPage(QWidget *page);
    // Takes ownership of the route and shows it on top; `opener`, the widget it
    // was opened from, tells what it is about when its page does not say.
    Pending<QVariant> push(Route *route, const QWidget *opener = nullptr);
    Pending<QVariant> pushPage(QWidget *page, const QWidget *opener = nullptr)
    {
        return push(new PageRoute(page), opener);
    }
    // Closes the top route with a result. The first route never closes.
    void pop(const QVariant &result = {});
    // Closes `route` with a result, wherever it is in the stack.
    void removeRoute(Route *route, const QVariant &result = {});
    // A close the user asked for (back button, barrier, Escape): the page's
    // leave guard may hold it back. True when the route closes.
    bool maybePop(Route *route);
    // Closes every route about `subject`, whatever their leave guards would
    // say: what they show is gone. Returns how many closed.
    int closeSubject(const QString &subject);

    bool canPop() const { return m_routes.size() > 1; }
    Route *topRoute() const { return m_routes.isEmpty() ? nullptr : m_routes.last(); }
    // The route whose page holds `widget`, or none.
    Route *routeOf(const QWidget *widget) const;
    int depth() const { return int(m_routes.size()); }
    const QList<Route *> &routes() const { return m_routes; }

    // Widgets that float above every route (the snack bar).
    void addFloating(QWidget *widget);

Q_SIGNALS:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restack();
    void updateVisibility();
    void focusInto(Route *route);
    void onFocusChanged(QWidget *old, QWidget *now);

    QList<Route *> m_routes; // bottom to top; closing routes are already out
    QList<QPointer<Route>> m_zOrder; // as pushed, closing routes included until they go
    QList<QPointer<QWidget>> m_floating;
};

// Lets a page hold back a close that the user asked for (back, barrier,
// Escape). The guard returns true to let the page close; a page that returns
// false handles the request itself (runs its save, then closes on success).
void setLeaveGuard(QWidget *page, std::function<bool()> guard);
// What the page's leave guard says to a close asked for now (true without
// one); a page that holds another page asks the one it holds.
bool leaveAllowed(QWidget *page);

} // namespace hvt
