/*
 * Picks how a secondary page opens from the width of the window around a context widget, pushes it
 * on that context's navigator and closes it through the same navigator. MaxWidth stands apart: it
 * caps and centres a single child by hand, without a layout, so size queries and layout requests
 * have to be forwarded here.
 */
#include "kit/adaptive.h"

#include "kit/navigator.h"
#include "kit/side_sheet.h"

#include <QEvent>

namespace hvt {

bool isWide(const QWidget *context)
{
    // Measures the top-level window, not `context` itself, so a narrow panel in a 1000-wide window
    // still counts as wide. Null counts as narrow.
    return context && context->window()->width() >= wideWindowWidth;
}

Route *pageRoute(const QWidget *context, QWidget *page)
{
    if (isWide(context))
        return new SideSheetRoute(page);
    return new PageRoute(page);
}

Pending<QVariant> openPage(QWidget *context, QWidget *page)
{
    Navigator *nav = Navigator::of(context);
    if (!nav) {
        delete page;
        return resolved(QVariant());
    }
    return nav->push(pageRoute(context, page), context);
}

void closePageWith(QWidget *context, const QVariant &result)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        return;
    Route *route = nav->routeOf(context);
    if (!route || route != nav->topRoute() || !nav->canPop())
        return;
    nav->removeRoute(route, result);
}

void closePage(QWidget *context)
{
    closePageWith(context, QVariant());
}

MaxWidth::MaxWidth(int maxWidth, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_maxWidth(maxWidth)
    , m_child(child)
{
    child->setParent(this);
}

QSize MaxWidth::sizeHint() const
{
    QSize hint = m_child->sizeHint();
    hint.setWidth(std::min(hint.width(), m_maxWidth));
    return hint;
}

QSize MaxWidth::minimumSizeHint() const
{
    return m_child->minimumSizeHint();
}

bool MaxWidth::hasHeightForWidth() const
{
    return m_child->hasHeightForWidth();
}

int MaxWidth::heightForWidth(int width) const
{
    // Asks for the height at the width place() will really give: with a cap of 600 and 1000 on
    // offer, the child is measured at 600.
    return m_child->heightForWidth(std::min(width, m_maxWidth));
}

void MaxWidth::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool MaxWidth::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // No layout watches the child, so its changed hints are passed on to the parent here. It
        // is also placed again, as an unchanged outer size brings no resize event.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void MaxWidth::place()
{
    const int w = std::min(width(), m_maxWidth);
    m_child->setGeometry((width() - w) / 2, 0, w, height());
}

} // namespace hvt
