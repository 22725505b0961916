#include "kit/hold_still.h"

#include <QEvent>
#include <QLayout>
#include <QSet>
#include <QWidget>

namespace hvt {

namespace {

void collectWidget(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen);

void collectLayout(QLayout *layout, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            collectWidget(widget, out, seen);
        else if (QLayout *inner = item->layout())
            collectLayout(inner, out, seen);
    }
}

void collectWidget(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    if (seen.contains(widget) || widget->isHidden())
        return;
    seen.insert(widget);
    if (widget->focusPolicy() & Qt::TabFocus)
        out.append(widget);
    if (QLayout *layout = widget->layout())
        collectLayout(layout, out, seen);
    // Children no layout holds: a scroll area's content, a ring's centre.
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            collectWidget(w, out, seen);
}

} // namespace

void orderTabsByLayout(QWidget *root)
{
    QList<QWidget *> order;
    QSet<QWidget *> seen;
    if (QLayout *layout = root->layout())
        collectLayout(layout, order, seen);
    for (QObject *child : root->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            collectWidget(w, order, seen);
    if (order.isEmpty())
        return;
    // The control before `root` in the window's order stays before them all.
    QWidget *anchor = nullptr;
    QWidget *w = root->previousInFocusChain();
    for (int steps = 0; w && w != root && steps < 10000; ++steps, w = w->previousInFocusChain()) {
        if (!root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->window() == root->window()) {
            anchor = w;
            break;
        }
    }
    if (anchor)
        QWidget::setTabOrder(anchor, order.first());
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

HoldStill::HoldStill(QWidget *area)
    : QObject(area)
    , m_area(area)
{
    area->installEventFilter(this);
}

void HoldStill::run(std::function<void()> draw)
{
    if (m_area->underMouse()) {
        m_waiting = std::move(draw);
        return;
    }
    m_waiting = {};
    draw();
}

void HoldStill::release()
{
    if (auto draw = std::exchange(m_waiting, {})) {
        draw();
        orderTabsByLayout(m_area);
    }
}

bool HoldStill::eventFilter(QObject *watched, QEvent *event)
{
    // A new language is the user's own doing and changes every row anyway:
    // the list follows it at once, pointer or not. The widgets around the list
    // see the change before it does, so a drawing they held on the way goes too.
    if (watched == m_area && (event->type() == QEvent::Leave || event->type() == QEvent::LanguageChange))
        release();
    // A window that closes or goes hides its widgets on the way down: building
    // new ones in the middle of that crashes, so a hidden list draws on the
    // next turn of the loop, and not at all when it went with its window.
    if (watched == m_area && event->type() == QEvent::Hide && m_waiting)
        QMetaObject::invokeMethod(this, &HoldStill::release, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

} // namespace hvt
