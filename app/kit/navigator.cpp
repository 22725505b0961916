#include "kit/navigator.h"

#include "kit/animation.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/floating_layer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <optional>

namespace hvt {

namespace {

class LeaveGuard : public QObject {
public:
    LeaveGuard(QWidget *page, std::function<bool()> guard)
        : QObject(page)
        , allow(std::move(guard))
    {
    }
    std::function<bool()> allow;
};

// Qt's own localized word for closing, for the barrier's accessible name.
QString dismissLabel()
{
    QDialogButtonBox box(QDialogButtonBox::Close);
    QString text = box.button(QDialogButtonBox::Close)->text();
    text.remove(QLatin1Char('&'));
    return text;
}

// The first field to type in. Buttons are not focused on opening, so that no
// focus ring shows until the keyboard is used; Tab reaches them from the route.
QWidget *firstTextField(QWidget *root)
{
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        const bool text = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
        if (text && root->isAncestorOf(w) && w->isVisibleTo(root) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

} // namespace

void setLeaveGuard(QWidget *page, std::function<bool()> guard)
{
    for (auto *old : page->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly))
        if (dynamic_cast<LeaveGuard *>(old))
            delete old;
    if (guard)
        new LeaveGuard(page, std::move(guard));
}

bool leaveAllowed(QWidget *page)
{
    if (!page)
        return true;
    for (auto *child : page->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *guard = dynamic_cast<LeaveGuard *>(child); guard && guard->allow && !guard->allow())
            return false;
    }
    return true;
}

// ---- Route ----

Route::Route(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setFocusPolicy(Qt::StrongFocus);
    // It stands over what is below by design (the galleries' overlap check reads this).
    setProperty(floatingLayer, true);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        layoutContent();
        progressChanged();
        update();
    });
}

Route::~Route()
{
    // Closing the window under an open route answers its opener with no value.
    m_completer.complete(QVariant());
}

Navigator *Route::navigator() const
{
    return qobject_cast<Navigator *>(parentWidget());
}

namespace {

constexpr char subjectProperty[] = "hvtRouteSubject";

// The nearest mark from `widget` up to its route, whose subject ends the search.
std::optional<QString> subjectAround(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant mark = w->property(subjectProperty);
        if (mark.isValid())
            return mark.toString();
        if (auto *route = qobject_cast<const Route *>(w))
            return route->subject();
    }
    return std::nullopt;
}

} // namespace

void setRouteSubject(QWidget *widget, const QString &subject)
{
    widget->setProperty(subjectProperty, subject);
}

void Route::setBarrierDismissible(bool dismissible)
{
    m_dismissible = dismissible;
    setAccessibleName(dismissible ? dismissLabel() : QString());
}

void Route::animateTo(qreal target, std::function<void()> done)
{
    m_anim.stop();
    disconnect(m_animDone);
    const int full = target > m_progress ? enterDuration() : exitDuration();
    const int ms = scaledDuration(int(full * std::abs(target - m_progress)));
    if (ms <= 0) {
        m_progress = target;
        layoutContent();
        progressChanged();
        update();
        if (done)
            done();
        return;
    }
    m_anim.setEasingCurve(target > m_progress ? enterCurve() : exitCurve());
    m_anim.setDuration(ms);
    m_anim.setStartValue(m_progress);
    m_anim.setEndValue(target);
    m_animDone = connect(&m_anim, &QVariantAnimation::finished, this, [done] {
        if (done)
            done();
    });
    m_anim.start();
}

void Route::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void Route::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutContent();
}

void Route::paintEvent(QPaintEvent *)
{
    const QColor barrier = barrierColor();
    if (barrier.alpha() == 0)
        return;
    QPainter p(this);
    QColor c = barrier;
    c.setAlphaF(barrier.alphaF() * m_progress);
    p.fillRect(rect(), c);
}

void Route::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_closing || surfaceRect().contains(event->position().toPoint()))
        return;
    if (m_dismissible && navigator())
        navigator()->maybePop(this);
}

void Route::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_dismissible && navigator()) {
        navigator()->maybePop(this);
        event->accept();
        return;
    }
    // A full-window page goes back on Escape as its app bar's back arrow does.
    // A page with a back of its own (a call, a camera) keeps Escape for itself:
    // it may mean to end a session there, not a stray key.
    if (event->key() == Qt::Key_Escape && isOpaque() && page()) {
        const AppBar *bar = page()->findChild<AppBar *>();
        QAbstractButton *back = bar ? bar->leadingButton() : nullptr;
        if (back && back->isVisibleTo(this) && back->isEnabled()) {
            back->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- PageRoute ----

PageRoute::PageRoute(QWidget *page, QWidget *parent)
    : Route(page, parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    page->setParent(this);
    setBarrierDismissible(false);
}

void PageRoute::layoutContent()
{
    if (page())
        page()->setGeometry(rect());
}

// ---- Navigator ----

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &Navigator::onFocusChanged);
}

Navigator::~Navigator()
{
    // Routes answer their openers from their own destructors.
    disconnect(qApp, nullptr, this, nullptr);
}

Navigator *Navigator::of(const QWidget *context)
{
    for (QWidget *w = const_cast<QWidget *>(context); w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    }
    return nullptr;
}

void Navigator::setRootPage(QWidget *page)
{
    push(new PageRoute(page));
}

Pending<QVariant> Navigator::push(Route *route, const QWidget *opener)
{
    const QVariant own = route->page() ? route->page()->property(subjectProperty) : QVariant();
    route->m_subject = own.isValid() ? own.toString() : subjectAround(opener).value_or(QString());
    Route *below = topRoute();
    if (below)
        route->m_focusBelow = QApplication::focusWidget();
    route->setParent(this);
    route->setGeometry(rect());
    m_routes.append(route);
    m_zOrder.append(route);
    restack();
    route->show();
    const Pending<QVariant> result = route->m_completer.pending();
    QPointer<Route> guard(route);
    // The first route is simply there; later ones enter.
    route->animateTo(1, [this, guard] {
        if (guard)
            updateVisibility();
    });
    if (!below)
        updateVisibility();
    focusInto(route);
    Q_EMIT routesChanged();
    return result;
}

void Navigator::pop(const QVariant &result)
{
    if (canPop())
        removeRoute(topRoute(), result);
}

void Navigator::removeRoute(Route *route, const QVariant &result)
{
    const qsizetype index = m_routes.indexOf(route);
    if (index <= 0 || route->m_closing)
        return; // not ours, the first route, or already closing
    const bool wasTop = route == topRoute();
    route->m_closing = true;
    m_routes.removeAt(index);
    route->setAttribute(Qt::WA_TransparentForMouseEvents);
    route->m_completer.complete(result);
    updateVisibility();
    if (wasTop) {
        Route *now = topRoute();
        QWidget *back = route->m_focusBelow;
        // What the route was opened from may have gone meanwhile (hidden, to
        // be deleted): Qt would hand the focus on from it as Tab does.
        if (back && now && now->isAncestorOf(back) && back->isVisibleTo(now))
            back->setFocus(Qt::OtherFocusReason);
        else if (now)
            focusInto(now);
    }
    QPointer<Route> guard(route);
    route->animateTo(0, [guard] {
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
    });
    Q_EMIT routesChanged();
}

bool Navigator::maybePop(Route *route)
{
    if (!route || route->m_closing || !m_routes.contains(route) || route == m_routes.first())
        return false;
    if (!leaveAllowed(route->page()))
        return false;
    removeRoute(route, QVariant());
    return true;
}

int Navigator::closeSubject(const QString &subject)
{
    if (subject.isEmpty())
        return 0;
    int closed = 0;
    // From the top: each route closing uncovers the one below it.
    const QList<Route *> routes = m_routes;
    for (qsizetype i = routes.size() - 1; i > 0; --i) {
        if (routes.at(i)->subject() != subject)
            continue;
        removeRoute(routes.at(i));
        ++closed;
    }
    return closed;
}

Route *Navigator::routeOf(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(const_cast<QWidget *>(w)))
            return m_routes.contains(route) ? route : nullptr;
        if (w == this)
            return nullptr;
    }
    return nullptr;
}

void Navigator::addFloating(QWidget *widget)
{
    widget->setParent(this);
    m_floating.append(widget);
    restack();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QObject *child : children()) {
        if (auto *route = qobject_cast<Route *>(child))
            route->setGeometry(rect());
    }
}

void Navigator::restack()
{
    // A closing route keeps its place (above what it uncovers, below anything
    // pushed since) until its exit ends.
    m_zOrder.removeAll(nullptr);
    for (const auto &route : std::as_const(m_zOrder))
        route->raise();
    for (const auto &floating : std::as_const(m_floating))
        if (floating)
            floating->raise();
}

void Navigator::updateVisibility()
{
    // Everything under the topmost opaque route that has fully entered is hidden.
    bool covered = false;
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        Route *route = m_routes.at(i);
        route->setVisible(!covered);
        if (route->isOpaque() && route->progress() >= 1)
            covered = true;
    }
}

void Navigator::focusInto(Route *route)
{
    if (!route || !isVisible())
        return;
    QWidget *target = route->page() ? firstTextField(route->page()) : nullptr;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else
        route->setFocus(Qt::OtherFocusReason);
}

void Navigator::onFocusChanged(QWidget *, QWidget *now)
{
    // Keyboard focus stays inside the top popup: Tab cannot reach the page
    // under a dialog or sheet.
    Route *top = topRoute();
    if (!now || !top || top->isOpaque() || !isAncestorOf(now) || top->isAncestorOf(now) || now == top)
        return;
    for (const auto &floating : std::as_const(m_floating))
        if (floating && (floating == now || floating->isAncestorOf(now)))
            return;
    if (Navigator::of(now) != this)
        return; // a nested navigator's own business
    focusInto(top);
}

} // namespace hvt
