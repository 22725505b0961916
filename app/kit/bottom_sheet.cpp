/*
 * Shows content in a scrolling surface that rises from the bottom of the route and can be pulled
 * down to dismiss it. layoutContent() adds two offsets, one from the transition progress and one
 * from the drag, so a sheet let go part way down can close from there. Mouse events on the surface
 * arrive through an event filter, which updates the drag and, on release, asks the navigator to
 * pop or puts the sheet back.
 */
#include "kit/bottom_sheet.h"

#include "kit/shadow.h"
#include "kit/surface.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hvt {

namespace {

// A bottom-sheet surface with its drag handle.
class HandleSurface : public Surface {
public:
    using Surface::Surface;
    bool handle = true;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The fill is painted first, or it would cover the handle. The handle spans y 16 to 20,
        // within the 36-high strip the layout keeps free above the content.
        Surface::paintEvent(event);
        if (!handle)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(currentTheme().scheme.onSurfaceVariant, 0.4));
        p.drawRoundedRect(QRectF(width() / 2.0 - 16, 16, 32, 4), 2, 2);
    }
};

} // namespace

BottomSheetRoute::BottomSheetRoute(QWidget *content, const BottomSheetOptions &options, QWidget *parent)
    : Route(content, parent)
    , m_options(options)
{
    auto *surface = new HandleSurface(this);
    surface->handle = options.dragHandle;
    m_surface = surface;
    m_surface->setRadii({ 28, 28, 0, 0 });
    m_surface->setFill([](const Theme &t) { return t.scheme.surfaceContainerLow; });
    auto *layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(0, options.dragHandle ? handleArea : 16, 0, 0);
    m_scroll = new QScrollArea(m_surface);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll);
    m_surface->installEventFilter(this);
    setBarrierDismissible(true);
}

int BottomSheetRoute::sheetHeight(int width) const
{
    QWidget *content = m_scroll->widget();
    const int top = m_options.dragHandle ? handleArea : 16;
    int h
        = content ? (content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height()) : 0;
    const int cap = int(height() * m_options.maxHeightFraction);
    // In an 800-high route the default 9/16 gives a cap of 450: content of 300 plus the 36 handle
    // strip makes 336, while content of 600 stops at 450 and scrolls. In a very low window the
    // limit is still top + 48, leaving a strip of content.
    return std::min(h + top, std::max(cap, top + 48));
}

void BottomSheetRoute::layoutContent()
{
    const int w = std::min(width(), maxWidth);
    const int h = sheetHeight(w);
    // At progress 0 the sheet lies its full height below the edge, at 1 only the drag remains.
    // With h = 400, progress 0.75 and no drag it sits 100 down.
    const qreal away = (1 - progress()) * h + m_drag;
    m_surface->setGeometry(QRect((width() - w) / 2, height() - h + qRound(away), w, h));
}

QRect BottomSheetRoute::surfaceRect() const
{
    return m_surface->geometry();
}

void BottomSheetRoute::paintEvent(QPaintEvent *event)
{
    Route::paintEvent(event);
    QPainter p(this);
    // The shadow falls outside the surface's own rectangle, so the route paints it, fading with
    // the transition.
    p.setOpacity(progress());
    paintElevation(p, QRectF(m_surface->geometry()), 28, 3);
}

bool BottomSheetRoute::eventFilter(QObject *watched, QEvent *event)
{
    // Once closing has begun, the drag no longer reacts, so the pointer can't shift the sheet
    // during its exit.
    if (watched != m_surface || isClosing())
        return Route::eventFilter(watched, event);
    // Presses that the content did not take reach the surface: drag from there.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Global coordinates are needed because the surface moves with the drag, and local ones
        // would move along with it.
        m_pressY = e->globalPosition().y();
        return true;
    }
    case QEvent::MouseMove: {
        // m_pressY is -1 while no drag is running; such moves go on to the base class.
        if (m_pressY < 0)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        // Clamped at 0, so the sheet can't be pulled above its resting place.
        m_drag = std::max<qreal>(0, e->globalPosition().y() - m_pressY);
        layoutContent();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_pressY < 0)
            break;
        m_pressY = -1;
        // A sheet dragged down far enough closes from where it was let go.
        const bool dismiss = m_drag > m_surface->height() * 0.3;
        if (!dismiss || !navigator() || !navigator()->maybePop(this)) {
            m_drag = 0;
            layoutContent();
        }
        return true;
    }
    default:
        break;
    }
    return Route::eventFilter(watched, event);
}

} // namespace hvt
