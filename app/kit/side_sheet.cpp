/*
 * Places the page's surface against the end edge and reads its offset from the route's progress,
 * so each layout pass gives one position of the slide. Painting lets the base route draw first,
 * then adds a shadow at the surface's current geometry, faded by that same progress.
 */
#include "kit/side_sheet.h"

#include "kit/shadow.h"
#include "kit/surface.h"

#include <QPainter>
#include <QVBoxLayout>

namespace hvt {

SideSheetRoute::SideSheetRoute(QWidget *page, QWidget *parent)
    : Route(page, parent)
    , m_surface(new Surface(this))
{
    m_surface->setRadii({ 20, 0, 0, 20 });
    auto *layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    setBarrierDismissible(true);
}

void SideSheetRoute::layoutContent()
{
    const int w = width() >= fullWidthBelow ? sheetWidth : width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int rest = rtl ? 0 : width() - w;
    // Off-screen by one sheet width beyond the end edge at progress 0.
    const qreal away = (1 - progress()) * w * (rtl ? -1 : 1);
    // At 800 wide, halfway in, x is 240 + 280 = 520; right-to-left it is -280.
    m_surface->setGeometry(QRect(rest + qRound(away), 0, w, height()));
}

QRect SideSheetRoute::surfaceRect() const
{
    return m_surface->geometry();
}

void SideSheetRoute::paintEvent(QPaintEvent *event)
{
    Route::paintEvent(event);
    QPainter p(this);
    p.setOpacity(progress());
    paintElevation(p, QRectF(m_surface->geometry()), 20, 12);
}

} // namespace hvt
