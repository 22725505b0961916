#include "reports/shot_viewer.h"

#include "reports/reports_icons.h"
#include "reports/shot_images.h"

#include "kit/animation.h"
#include "kit/buttons.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/theme.h"
#include "kit/touch_gestures.h"
#include "l10n/catalogue.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace hvt {

using namespace reports;

namespace {

// How far apart the two taps of a double tap may land.
constexpr qreal DoubleTapSlop = 100;

// A round button on black at 54 % with a white chevron; disabled, it is not drawn.
class ArrowButton : public QAbstractButton {
public:
    ArrowButton(Glyph icon, const QString &tip, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setToolTip(tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        resize(48, 48);
    }
    void setGlyph(Glyph icon)
    {
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!isEnabled())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * 0.54)));
        p.drawEllipse(QRectF(rect()));
        paintIcon(p, m_icon, QRectF(8, 8, 32, 32), Qt::white);
    }

private:
    Glyph m_icon;
};

} // namespace

// The pages: the current one zoomed and clipped, its neighbours plain beside it.
class ViewerArea : public QWidget {
public:
    explicit ViewerArea(ScreenshotViewer *viewer)
        : m_viewer(viewer)
    {
        setObjectName(QStringLiteral("viewerArea"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_AcceptTouchEvents);
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void paintPage(QPainter &p, int page, const QRectF &rect);
    // Fingers on a touch screen: one drag or pinch per gesture, double taps.
    void touch(QTouchEvent *event);
    void tapped(QPointF at, qint64 timeMs);
    // A trackpad's two-finger pan, told as scroll phases, is a drag like a finger's.
    void trackpadPan(QWheelEvent *event);
    void endTrackpadPan();

    ScreenshotViewer *m_viewer;
    TouchGestures m_touch;
    std::optional<QPointF> m_lastTap;
    qint64 m_lastTapMs = 0;
    bool m_panning = false;
    QPointF m_panFocal;
};

void ViewerArea::paintPage(QPainter &p, int page, const QRectF &rect)
{
    const ScreenshotRef &shot = m_viewer->m_shots[page];
    ShotImages &images = *m_viewer->m_images;
    std::optional<QImage> image = images.image(shot.id, QSize());
    const bool loading = !image && !images.failed(shot.id);
    if (!image)
        image = images.anyImage(shot.id); // the thumbnail stands in while the picture loads
    p.save();
    p.setClipRect(rect);
    if (page == m_viewer->m_index) {
        const Zoom &z = m_viewer->m_zoom;
        p.translate(rect.topLeft() + z.offset);
        p.scale(z.scale, z.scale);
        p.translate(-rect.topLeft());
    }
    if (image) {
        const QSizeF fitted = QSizeF(image->size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2,
            fitted.width(), fitted.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *image);
    } else if (images.failed(shot.id)) {
        paintIcon(p, glyph(ReportsIcon::brokenImage), QRectF(rect.center() - QPointF(24, 24), QSizeF(48, 48)),
            QColor(255, 255, 255, int(255 * 0.54)));
    }
    p.restore();
    if (loading) {
        // A light progress ring while the bytes arrive.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(255, 255, 255, 200), 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF ring(rect.center() - QPointF(16, 16), QSizeF(32, 32));
        p.drawArc(ring, 90 * 16, -270 * 16);
        p.restore();
    }
}

void ViewerArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const qreal w = width();
    if (w <= 0 || m_viewer->m_shots.isEmpty())
        return;
    const qreal pos = m_viewer->m_pixels / w;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int page = int(std::floor(pos)); page <= int(std::ceil(pos)); ++page) {
        if (page < 0 || page >= m_viewer->count())
            continue;
        const qreal shift = page * w - m_viewer->m_pixels;
        paintPage(p, page, QRectF(rtl ? -shift : shift, 0, w, height()));
    }
}

void ViewerArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || TouchGestures::madeFromTouch(*event))
        return;
    m_viewer->m_pressed = true;
    m_viewer->m_lastPos = event->position();
    m_viewer->m_lastMove.start();
    m_viewer->m_velocity = 0;
    m_viewer->dragStart(event->position(), false);
}

void ViewerArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_viewer->m_pressed)
        return;
    const qint64 ms = std::max<qint64>(1, m_viewer->m_lastMove.restart());
    m_viewer->m_velocity = (event->position().x() - m_viewer->m_lastPos.x()) * 1000.0 / ms;
    m_viewer->m_lastPos = event->position();
    m_viewer->dragUpdate(event->position(), 1, 1);
}

void ViewerArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_viewer->m_pressed)
        return;
    m_viewer->m_pressed = false;
    // A pause before letting go is no fling.
    const qreal velocity
        = m_viewer->m_lastMove.isValid() && m_viewer->m_lastMove.elapsed() > 80 ? 0 : m_viewer->m_velocity;
    m_viewer->dragEnd(velocity);
}

void ViewerArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (TouchGestures::madeFromTouch(*event))
        return;
    m_viewer->m_doubleTapAt = event->position();
    m_viewer->toggleZoom(event->position());
}

void ViewerArea::wheelEvent(QWheelEvent *event)
{
    if (event->phase() != Qt::NoScrollPhase) {
        trackpadPan(event);
        event->accept();
        return;
    }
    const qreal dy
        = !event->pixelDelta().isNull() ? -event->pixelDelta().y() : -event->angleDelta().y() * 100.0 / 120.0;
    if (dy != 0)
        m_viewer->zoomAround(event->position(), std::exp(-dy / 300.0));
    event->accept();
}

void ViewerArea::trackpadPan(QWheelEvent *event)
{
    switch (event->phase()) {
    case Qt::ScrollBegin:
        m_panning = true;
        m_panFocal = event->position();
        m_viewer->m_lastPos = m_panFocal;
        m_viewer->m_lastMove.start();
        m_viewer->m_velocity = 0;
        m_viewer->dragStart(m_panFocal, true);
        break;
    case Qt::ScrollUpdate: {
        if (!m_panning)
            break;
        // The delta says where the content goes, so the pages follow it.
        m_panFocal += event->pixelDelta().toPointF();
        const qint64 ms = std::max<qint64>(1, m_viewer->m_lastMove.restart());
        m_viewer->m_velocity = (m_panFocal.x() - m_viewer->m_lastPos.x()) * 1000.0 / ms;
        m_viewer->m_lastPos = m_panFocal;
        m_viewer->dragUpdate(m_panFocal, 1, 2);
        break;
    }
    case Qt::ScrollMomentum: // the fingers have left: the fling is judged already
    case Qt::ScrollEnd:
        endTrackpadPan();
        break;
    case Qt::NoScrollPhase:
        break;
    }
}

void ViewerArea::endTrackpadPan()
{
    if (!m_panning)
        return;
    m_panning = false;
    const qreal velocity
        = m_viewer->m_lastMove.isValid() && m_viewer->m_lastMove.elapsed() > TouchGestures::flingPauseMs
        ? 0
        : m_viewer->m_velocity;
    m_viewer->dragEnd(velocity);
}

void ViewerArea::touch(QTouchEvent *event)
{
    for (const TouchGestures::Gesture &g : m_touch.take(*event)) {
        switch (g.kind) {
        case TouchGestures::Kind::tap:
            tapped(g.focal, qint64(event->timestamp()));
            break;
        case TouchGestures::Kind::start:
            m_viewer->dragStart(g.focal, false);
            break;
        case TouchGestures::Kind::update:
            m_viewer->dragUpdate(g.focal, g.scale, g.fingers);
            break;
        case TouchGestures::Kind::end:
            m_viewer->dragEnd(g.velocityX);
            break;
        case TouchGestures::Kind::longPress:
            break;
        }
    }
}

void ViewerArea::tapped(QPointF at, qint64 timeMs)
{
    const bool second = m_lastTap && timeMs - m_lastTapMs <= QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && QLineF(*m_lastTap, at).length() <= DoubleTapSlop;
    if (!second) {
        m_lastTap = at;
        m_lastTapMs = timeMs;
        return;
    }
    m_lastTap.reset();
    m_viewer->m_doubleTapAt = at;
    m_viewer->toggleZoom(at);
}

bool ViewerArea::event(QEvent *event)
{
    if (TouchGestures::isTouch(*event)) {
        touch(static_cast<QTouchEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            m_viewer->zoomAround(mapFromGlobal(gesture->globalPosition()), 1 + gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- ScreenshotViewer ----

ScreenshotViewer::ScreenshotViewer(
    QList<ScreenshotRef> shots, int index, std::shared_ptr<ShotImages> images, QWidget *parent)
    : QWidget(parent)
    , m_shots(std::move(shots))
    , m_images(std::move(images))
    , m_index(std::clamp(index, 0, std::max(0, int(m_shots.size()) - 1)))
    , m_pageAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("screenshotViewer"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("viewerBar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    auto *back = new IconButton(Icon::arrowBack, l10n::texts().huy());
    back->setObjectName(QStringLiteral("viewerBack"));
    back->setFocusPolicy(Qt::NoFocus); // the arrow keys turn the pages, not the focus
    back->setIconColor([](const Theme &) { return QColor(Qt::white); });
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this); nav && nav->canPop())
            nav->pop();
    });
    row->addWidget(back);
    m_title = new Label(QString(), currentTheme().titleMedium, QColor(Qt::white));
    m_title->setObjectName(QStringLiteral("viewerTitle"));
    QFont f = m_title->font();
    m_title->setFont(f);
    row->addWidget(m_title, 1);
    column->addWidget(bar);
    m_area = new ViewerArea(this);
    m_area->installEventFilter(this);
    column->addWidget(m_area, 1);

    m_prev = new ArrowButton(ReportsIcon::chevronLeft, l10n::texts().anhTruoc(), m_area);
    m_prev->setObjectName(QStringLiteral("previousShot"));
    m_next = new ArrowButton(ReportsIcon::chevronRight, l10n::texts().anhSau(), m_area);
    m_next->setObjectName(QStringLiteral("nextShot"));
    connect(m_prev, &QAbstractButton::clicked, this, [this] { go(m_index - 1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { go(m_index + 1); });

    m_pageAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_pageAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setPixels(v.toReal()); });
    connect(m_pageAnim, &QVariantAnimation::finished, this, [this] { setPixels(m_pageAnim->endValue().toReal()); });
    connect(m_images.get(), &ShotImages::ready, m_area, [this](qint64) { m_area->update(); });
    updateChrome();
    preload(m_index);
}

QString ScreenshotViewer::title() const
{
    if (m_shots.isEmpty())
        return {};
    return hhmm(m_shots[m_index].takenAt) + QStringLiteral(" · ") + QString::number(m_index + 1) + u'/'
        + QString::number(m_shots.size());
}

qreal ScreenshotViewer::pageWidth() const
{
    return std::max(1, m_area->width());
}

bool ScreenshotViewer::isAnimating() const
{
    return m_pageAnim->state() == QAbstractAnimation::Running;
}

void ScreenshotViewer::updateChrome()
{
    m_title->setText(title());
    const bool several = m_shots.size() >= 2;
    m_prev->setVisible(several);
    m_next->setVisible(several);
    m_prev->setEnabled(m_index - 1 >= 0);
    m_next->setEnabled(m_index + 1 < count());
    // The previous arrow stands on the leading edge and points that way.
    const int w = m_area->width();
    const int y = (m_area->height() - 48) / 2;
    const bool r = rtl();
    static_cast<ArrowButton *>(m_prev)->setGlyph(r ? ReportsIcon::chevronRight : ReportsIcon::chevronLeft);
    static_cast<ArrowButton *>(m_next)->setGlyph(r ? ReportsIcon::chevronLeft : ReportsIcon::chevronRight);
    m_prev->move(r ? w - 8 - 48 : 8, y);
    m_next->move(r ? 8 : w - 8 - 48, y);
    m_prev->raise();
    m_next->raise();
}

void ScreenshotViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The navigator gives the focus to the page's route: the keys are the viewer's.
    if (auto *route = qobject_cast<Route *>(parentWidget()))
        route->setFocusProxy(this);
    setFocus(Qt::OtherFocusReason);
}

void ScreenshotViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

bool ScreenshotViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize) {
        // A new size (the bar settling, the window resized): the page at rest again, not zoomed.
        m_pageAnim->stop();
        m_zoom = Zoom {};
        m_pixels = m_index * pageWidth();
        updateChrome();
        m_area->update();
    }
    return QWidget::eventFilter(watched, event);
}

void ScreenshotViewer::setPixels(qreal pixels)
{
    m_pixels = pixels;
    const int nearest = std::clamp(int(std::lround(pixels / pageWidth())), 0, std::max(0, count() - 1));
    if (nearest != m_index)
        setPage(nearest);
    m_area->update();
}

void ScreenshotViewer::snapToPage()
{
    // Only a page at rest is zoomed: one cut short stands on its own again first.
    if (isAnimating())
        return;
    const qreal rest = m_index * pageWidth();
    if (m_pixels != rest) {
        m_pixels = rest;
        m_area->update();
    }
}

void ScreenshotViewer::setPage(int page)
{
    m_zoom = Zoom {};
    m_index = page;
    updateChrome();
    preload(page);
}

void ScreenshotViewer::preload(int around)
{
    for (int j : { around + 1, around - 1, around + 2 })
        if (j >= 0 && j < count())
            m_images->image(m_shots[j].id, QSize());
}

void ScreenshotViewer::animateTo(int page)
{
    m_pageAnim->stop();
    const qreal target = page * pageWidth();
    const int duration = scaledDuration(220);
    if (duration == 0) {
        setPixels(target);
        return;
    }
    m_pageAnim->setDuration(duration);
    m_pageAnim->setStartValue(m_pixels);
    m_pageAnim->setEndValue(target);
    m_pageAnim->start();
}

void ScreenshotViewer::go(int target)
{
    if (target < 0 || target >= count() || target == m_index)
        return;
    m_zoom = Zoom {};
    if (std::abs(target - m_index) == 1) {
        animateTo(target);
    } else {
        m_pageAnim->stop();
        setPixels(target * pageWidth());
    }
    m_area->update();
}

void ScreenshotViewer::zoomAround(QPointF focal, qreal factor)
{
    snapToPage();
    m_zoom = m_zoom.around(focal, factor, m_area->size());
    m_area->update();
}

void ScreenshotViewer::toggleZoom(std::optional<QPointF> at)
{
    if (m_zoom.zoomed()) {
        m_zoom = Zoom {};
        m_area->update();
        return;
    }
    zoomAround(at.value_or(m_doubleTapAt.value_or(QPointF(m_area->width() / 2.0, m_area->height() / 2.0))), 2.5);
}

bool ScreenshotViewer::key(int keyCode, Qt::KeyboardModifiers modifiers, bool repeat)
{
    const QPointF centre(m_area->width() / 2.0, m_area->height() / 2.0);
    switch (viewerKey(keyCode, modifiers, rtl(), repeat)) {
    case ViewerKey::previous:
        go(m_index - 1);
        return true;
    case ViewerKey::next:
        go(m_index + 1);
        return true;
    case ViewerKey::first:
        go(0);
        return true;
    case ViewerKey::last:
        go(count() - 1);
        return true;
    case ViewerKey::zoomIn:
        zoomAround(centre, 1.5);
        return true;
    case ViewerKey::zoomOut:
        zoomAround(centre, 2.0 / 3.0);
        return true;
    case ViewerKey::escape:
        if (m_zoom.zoomed()) {
            m_zoom = Zoom {};
            m_area->update();
        } else if (Navigator *nav = Navigator::of(this); nav && nav->canPop()) {
            nav->pop();
        }
        return true;
    case ViewerKey::none:
        return false;
    }
    return false;
}

void ScreenshotViewer::keyPressEvent(QKeyEvent *event)
{
    if (!key(event->key(), event->modifiers(), event->isAutoRepeat()))
        QWidget::keyPressEvent(event);
}

void ScreenshotViewer::dragStart(QPointF focal, bool trackpad)
{
    m_trackpad = trackpad;
    m_startFocal = focal;
    m_startZoom = m_zoom;
    m_startPixels = m_pixels;
    m_pageAnim->stop();
    m_mode = Mode::undecided;
}

void ScreenshotViewer::dragUpdate(QPointF focal, qreal scale, int pointers)
{
    if (m_mode == Mode::undecided) {
        const qreal ds = std::abs(scale - 1);
        const QPointF move = focal - m_startFocal;
        if ((pointers >= 2 && !m_trackpad) || ds > 0.02 || m_zoom.zoomed())
            m_mode = Mode::zoom;
        else if (std::hypot(move.x(), move.y()) > 2)
            m_mode = Mode::swipe;
        else
            return;
    }
    if (m_mode == Mode::zoom) {
        snapToPage();
        const QPointF c = (m_startFocal - m_startZoom.offset) / m_startZoom.scale;
        const qreal s = std::clamp(m_startZoom.scale * scale, Zoom::minScale, Zoom::maxScale);
        m_zoom = Zoom::clamped(focal - c * s, s, m_area->size());
        m_area->update();
    } else if (m_mode == Mode::swipe) {
        const qreal dx = focal.x() - m_startFocal.x();
        const qreal max = std::max(0.0, (count() - 1) * pageWidth());
        setPixels(std::clamp(rtl() ? m_startPixels + dx : m_startPixels - dx, 0.0, max));
    }
}

void ScreenshotViewer::dragEnd(qreal velocityX)
{
    if (m_mode == Mode::swipe) {
        const qreal page = m_pixels / pageWidth();
        const int target = swipeTarget(page, rtl() ? -velocityX : velocityX, count());
        animateTo(target);
    }
    m_mode = Mode::none;
}

} // namespace hvt
