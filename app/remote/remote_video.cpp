#include "remote/remote_video.h"

#include "kit/buttons.h"
#include "l10n/catalogue.h"
#include "media/video_frames.h"
#include "remote/remote_controller.h"
#include "remote/remote_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace hvt::remote {

namespace {

constexpr int MoveThinMs = 16;
// How far a finger's move scrolls the child: 40 px a step, at most 5 a move.
constexpr double TouchScrollPx = 40;
constexpr double TouchScrollLimit = 5;

bool typesElsewhere(const QWidget *self)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == self)
        return false;
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus);
}

} // namespace

QString namedRemoteKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageUp:
        return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PageDown");
    case Qt::Key_Left:
        return QStringLiteral("ArrowLeft");
    case Qt::Key_Right:
        return QStringLiteral("ArrowRight");
    case Qt::Key_Up:
        return QStringLiteral("ArrowUp");
    case Qt::Key_Down:
        return QStringLiteral("ArrowDown");
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    return {};
}

RemoteVideo::RemoteVideo(RemoteController &rc, QWidget *parent)
    : QWidget(parent)
    , m_rc(&rc)
{
    setObjectName(QStringLiteral("rcVideo"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);

    m_zoomPanel = new QWidget(this);
    m_zoomPanel->setObjectName(QStringLiteral("rcZoomPanel"));
    m_zoomPanel->setStyleSheet(QStringLiteral("#rcZoomPanel { background: rgba(0,0,0,0.55); border-radius: 20px; }"));
    auto *row = new QHBoxLayout(m_zoomPanel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    const auto &t = l10n::texts();
    auto white = [](const Theme &) { return QColor(Qt::white); };
    m_zoomOut = new IconButton(RemoteIcon::zoomOut, t.thuNho());
    m_fit = new IconButton(RemoteIcon::fit, t.vuaManHinh());
    m_zoomIn = new IconButton(RemoteIcon::zoomIn, t.phongTo());
    for (IconButton *b : { m_zoomOut, m_fit, m_zoomIn }) {
        b->setIconColor(white);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    m_zoomOut->setObjectName(QStringLiteral("rcZoomOut"));
    m_fit->setObjectName(QStringLiteral("rcFit"));
    m_zoomIn->setObjectName(QStringLiteral("rcZoomIn"));
    connect(m_zoomOut, &QAbstractButton::clicked, this,
        [this] { zoomTo(m_zp.zoom / 1.5, QPointF(width() / 2.0, height() / 2.0)); });
    connect(m_fit, &QAbstractButton::clicked, this, &RemoteVideo::fit);
    connect(m_zoomIn, &QAbstractButton::clicked, this,
        [this] { zoomTo(m_zp.zoom * 1.5, QPointF(width() / 2.0, height() / 2.0)); });
    updateZoomButtons();

    connect(&rc, &RemoteController::changed, this, [this] { update(); });
    connect(&rc, &RemoteController::changed, this, &RemoteVideo::followRenderer);
    followRenderer();
}

// The session's state changes seldom; the picture with every frame the child
// sends, whichever renderer the session has at the moment.
void RemoteVideo::followRenderer()
{
    media::VideoFrames *frames = m_rc ? m_rc->renderer() : nullptr;
    if (frames == m_followed)
        return;
    disconnect(m_frameConnection);
    m_followed = frames;
    if (frames)
        m_frameConnection = connect(frames, &media::VideoFrames::frameReady, this, qOverload<>(&QWidget::update));
}

bool hasRemotePicture(const RemoteController &rc)
{
    if (rc.stillFrame())
        return true;
    const media::VideoFrames *frames = rc.renderer();
    return frames && !frames->frame().isNull();
}

QSizeF RemoteVideo::childSize() const
{
    if (m_rc && m_rc->videoSize())
        return QSizeF(*m_rc->videoSize());
    return QSizeF(16, 9);
}

QImage RemoteVideo::currentImage() const
{
    if (!m_rc)
        return {};
    if (const auto still = m_rc->stillFrame()) {
        auto *self = const_cast<RemoteVideo *>(this);
        if (*still != m_stillBytes) {
            self->m_stillBytes = *still;
            self->m_still = QImage::fromData(*still);
        }
        return m_still;
    }
    if (media::VideoFrames *frames = m_rc->renderer())
        return frames->frame();
    return {};
}

void RemoteVideo::zoomTo(double zoom, QPointF focal)
{
    m_zp = zoomAbout(m_zp, zoom, focal, QSizeF(size()));
    updateZoomButtons();
    update();
}

void RemoteVideo::fit()
{
    m_zp = ZoomPan {};
    updateZoomButtons();
    update();
}

void RemoteVideo::updateZoomButtons()
{
    m_zoomOut->setEnabled(m_zp.zoom > MinZoom);
    m_fit->setEnabled(m_zp.zoom > MinZoom);
    m_zoomIn->setEnabled(m_zp.zoom < MaxZoom);
}

void RemoteVideo::setBottomInset(int inset)
{
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    placeZoomPanel();
}

void RemoteVideo::placeZoomPanel()
{
    m_zoomPanel->adjustSize();
    const QSize s = m_zoomPanel->sizeHint();
    const int x = layoutDirection() == Qt::RightToLeft ? 12 : width() - s.width() - 12;
    m_zoomPanel->setGeometry(x, height() - s.height() - 12 - m_bottomInset, s.width(), s.height());
}

void RemoteVideo::resizeEvent(QResizeEvent *)
{
    m_zp.pan = clampPan(m_zp.pan, m_zp.zoom, QSizeF(size()));
    placeZoomPanel();
}

void RemoteVideo::showEvent(QShowEvent *)
{
    placeZoomPanel();
    setFocus(Qt::OtherFocusReason);
}

void RemoteVideo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x12, 0x14));
    const QImage image = currentImage();
    if (image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.translate(m_zp.pan);
    p.scale(m_zp.zoom, m_zp.zoom);
    p.drawImage(videoRect(QSizeF(size()), QSizeF(image.size())), image);
}

std::optional<QPointF> RemoteVideo::norm(QPointF position) const
{
    return viewToChild(position, m_zp, QSizeF(size()), childSize());
}

void RemoteVideo::move(QPointF position, bool force)
{
    const auto p = norm(position);
    if (!p || !m_rc)
        return;
    m_lastPos = p;
    const qint64 now = m_rc->clock().now().msecsSinceEpoch();
    const qint64 since = now - m_lastMoveAtMs;
    // A clock set back is no reason to hold the pointer still.
    if (!force && since >= 0 && since < MoveThinMs)
        return;
    m_lastMoveAtMs = now;
    m_rc->input(PointerMove(p->x(), p->y()));
}

void RemoteVideo::click(QPointF position, int button)
{
    const auto p = norm(position);
    if (!p || !m_rc)
        return;
    const TextSet mods = heldMods(QGuiApplication::keyboardModifiers());
    m_lastPos = p;
    m_rc->input(PointerMove(p->x(), p->y()));
    m_rc->input(PointerButton(button, true, p->x(), p->y(), mods));
    m_rc->input(PointerButton(button, false, p->x(), p->y(), mods));
}

bool RemoteVideo::event(QEvent *event)
{
    if (TouchGestures::isTouch(*event)) {
        touch(static_cast<QTouchEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::NativeGesture && nativeGesture(static_cast<QNativeGestureEvent *>(event)))
        return true;
    return QWidget::event(event);
}

void RemoteVideo::touch(QTouchEvent *event)
{
    const QList<TouchGestures::Gesture> gestures = m_touch.take(*event);
    if (event->type() == QEvent::TouchBegin && m_touch.active())
        takeKeys();
    if (m_touch.pressPending() && !m_longPress && m_rc) {
        m_longPress = m_rc->clock().singleShot(TouchGestures::longPressMs, [this] {
            m_longPress.reset();
            for (const TouchGestures::Gesture &g : m_touch.longPressDue())
                touchGesture(g);
        });
    } else if (!m_touch.pressPending()) {
        m_longPress.reset();
    }
    for (const TouchGestures::Gesture &g : gestures)
        touchGesture(g);
}

void RemoteVideo::touchGesture(const TouchGestures::Gesture &g)
{
    switch (g.kind) {
    case TouchGestures::Kind::tap:
        click(g.focal, 0);
        break;
    case TouchGestures::Kind::longPress:
        click(g.focal, 1);
        break;
    case TouchGestures::Kind::start:
        m_touchStart = m_zp;
        m_touchStartFocal = g.focal;
        break;
    case TouchGestures::Kind::update:
        if (g.fingers == 1) {
            // Scrolled like a page on a phone: the child's content follows the finger.
            move(g.focal, true);
            if (m_rc)
                m_rc->input(Wheel(0, std::clamp(-g.delta.y() / TouchScrollPx, -TouchScrollLimit, TouchScrollLimit)));
        } else {
            const double z = std::clamp(m_touchStart.zoom * g.scale, MinZoom, MaxZoom);
            const QPointF content = (m_touchStartFocal - m_touchStart.pan) / m_touchStart.zoom;
            m_zp = ZoomPan { z, clampPan(g.focal - content * z, z, QSizeF(size())) };
            updateZoomButtons();
            update();
        }
        break;
    case TouchGestures::Kind::end:
        break;
    }
}

bool RemoteVideo::nativeGesture(QNativeGestureEvent *event)
{
    switch (event->gestureType()) {
    case Qt::ZoomNativeGesture:
        zoomTo(m_zp.zoom * (1 + event->value()), event->position());
        return true;
    case Qt::BeginNativeGesture:
    case Qt::EndNativeGesture:
        return true;
    default:
        return false;
    }
}

TextSet RemoteVideo::heldMods(Qt::KeyboardModifiers keyboard) const
{
    TextSet mods = m_rc ? m_rc->stickyMods() : TextSet {};
    if (keyboard & Qt::ControlModifier)
        mods.insert(QStringLiteral("ctrl"));
    if (keyboard & Qt::AltModifier)
        mods.insert(QStringLiteral("alt"));
    if (keyboard & Qt::MetaModifier)
        mods.insert(QStringLiteral("meta"));
    if (keyboard & Qt::ShiftModifier)
        mods.insert(QStringLiteral("shift"));
    return clickMods(mods, m_rc && m_rc->childIsMac(), true);
}

void RemoteVideo::takeKeys()
{
    if (!typesElsewhere(this) && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void RemoteVideo::enterEvent(QEnterEvent *)
{
    takeKeys();
}

void RemoteVideo::mousePressEvent(QMouseEvent *event)
{
    if (TouchGestures::madeFromTouch(*event)) {
        takeKeys();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const auto p = norm(event->position());
    if (!p || !m_rc)
        return;
    m_button = event->buttons() & Qt::RightButton ? 1 : event->buttons() & Qt::MiddleButton ? 2 : 0;
    const TextSet mods = heldMods(event->modifiers());
    m_lastPos = p;
    m_rc->input(PointerMove(p->x(), p->y()));
    m_rc->input(PointerButton(m_button, true, p->x(), p->y(), mods));
}

void RemoteVideo::mouseMoveEvent(QMouseEvent *event)
{
    if (TouchGestures::madeFromTouch(*event))
        return;
    if (event->buttons() == Qt::NoButton)
        takeKeys();
    move(event->position(), false);
}

void RemoteVideo::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_rc || TouchGestures::madeFromTouch(*event))
        return;
    const auto p = norm(event->position());
    const auto at = p ? p : m_lastPos;
    if (!at)
        return;
    m_rc->input(PointerButton(m_button, false, at->x(), at->y(), heldMods(event->modifiers())));
}

void RemoteVideo::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!m_rc)
        return;
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // Scrolling up (away from the user) zooms in.
        zoomTo(delta.y() > 0 ? m_zp.zoom * 1.2 : m_zp.zoom / 1.2, event->position());
        return;
    }
    // Qt's positive angle is the wheel turned away; the child scrolls down with a positive dy.
    const double dx = std::clamp(-delta.x() / 100.0, -10.0, 10.0);
    const double dy = std::clamp(-delta.y() / 100.0, -10.0, 10.0);
    m_rc->input(Wheel(dx, dy));
}

void RemoteVideo::keyPressEvent(QKeyEvent *event)
{
    if (!m_rc) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers km = event->modifiers();
    TextSet mods;
    if (km & Qt::ControlModifier)
        mods.insert(QStringLiteral("ctrl"));
    if (km & Qt::AltModifier)
        mods.insert(QStringLiteral("alt"));
    if (km & Qt::MetaModifier)
        mods.insert(QStringLiteral("meta"));
    if (km & Qt::ShiftModifier)
        mods.insert(QStringLiteral("shift"));
    const bool command = km & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QString name = namedRemoteKey(event->key());
    if (name.isEmpty()) {
        const int key = event->key();
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            name = QChar(u'a' + (key - Qt::Key_A));
        else if (key >= Qt::Key_0 && key <= Qt::Key_9)
            name = QChar(u'0' + (key - Qt::Key_0));
        else
            name = event->text().toLower();
        if (!command || !isRemoteKey(name)) {
            const QString text = event->text();
            if (!text.isEmpty() && text.at(0).unicode() > 31) {
                m_rc->input(TypeText(text));
                event->accept();
            } else {
                event->ignore();
            }
            return;
        }
        const bool ctrl = mods.count(QStringLiteral("ctrl"));
        const bool meta = mods.count(QStringLiteral("meta"));
        if (name == QLatin1String("v") && ctrl != meta && !mods.count(QStringLiteral("alt"))) {
            m_rc->pasteShortcut(mods);
            event->accept();
            return;
        }
    }
    m_rc->input(KeyPress(name, mods));
    event->accept();
}

void RemoteVideo::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

// Composed characters (dead keys, input methods) arrive committed here.
void RemoteVideo::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_rc && !event->commitString().isEmpty())
        m_rc->input(TypeText(event->commitString()));
    event->accept();
}

QVariant RemoteVideo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return QRect(0, 0, 1, 1);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// Tab belongs to the child while the picture has the keys.
bool RemoteVideo::focusNextPrevChild(bool)
{
    return false;
}

} // namespace hvt::remote
