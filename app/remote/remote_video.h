#pragma once

// The child's screen in the middle of the remote-control page: the live video
// (or a still picture for lite and secure-desktop frames), zoomed and panned
// locally, and the parent's mouse, wheel, keyboard, touch screen and trackpad
// turned into input events with positions normalised to the child's screen.

#include "kit/touch_gestures.h"
#include "remote/remote_view_math.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QNativeGestureEvent;
class QTouchEvent;

namespace hvt {
class IconButton;
class Timer;
}
namespace hvt::media {
class VideoFrames;
}

namespace hvt::remote {

class RemoteController;

// The name the child knows a key by, for the keys that have one; empty otherwise.
QString namedRemoteKey(int qtKey);

// Whether the session has a picture to show: a still picture, or a frame of
// the child's video (only whole frames are ever decoded). Until then the page
// keeps its waiting panel up.
bool hasRemotePicture(const RemoteController &rc);

class RemoteVideo : public QWidget {
    Q_OBJECT
public:
    explicit RemoteVideo(RemoteController &rc, QWidget *parent = nullptr);

    const ZoomPan &zoomPan() const { return m_zp; }
    void zoomTo(double zoom, QPointF focal);
    void fit();
    // The picture's size as the child reports it, or 16×9 until then.
    QSizeF childSize() const;
    QImage currentImage() const;
    // Room kept free at the bottom (the transfers over the picture).
    void setBottomInset(int inset);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool focusNextPrevChild(bool next) override;
    void enterEvent(QEnterEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QPointF> norm(QPointF position) const;
    void move(QPointF position, bool force);
    void click(QPointF position, int button);
    // Touch: a tap clicks, a long press right-clicks, one finger scrolls the
    // child, two or more zoom and pan the picture here.
    void touch(QTouchEvent *event);
    void touchGesture(const TouchGestures::Gesture &gesture);
    // A trackpad's pinch zooms about the pointer.
    bool nativeGesture(QNativeGestureEvent *event);
    TextSet heldMods(Qt::KeyboardModifiers keyboard) const;
    void takeKeys();
    void placeZoomPanel();
    void updateZoomButtons();

    QPointer<RemoteController> m_rc;
    ZoomPan m_zp;
    std::optional<QPointF> m_lastPos;
    qint64 m_lastMoveAtMs = 0;
    TouchGestures m_touch;
    std::unique_ptr<Timer> m_longPress;
    ZoomPan m_touchStart;
    QPointF m_touchStartFocal;
    int m_button = 0;
    QByteArray m_stillBytes;
    QImage m_still;
    QWidget *m_zoomPanel = nullptr;
    int m_bottomInset = 0;
    IconButton *m_zoomOut = nullptr;
    IconButton *m_fit = nullptr;
    IconButton *m_zoomIn = nullptr;

    // The child's live video: every decoded frame repaints the picture.
    void followRenderer();
    QPointer<media::VideoFrames> m_followed;
    QMetaObject::Connection m_frameConnection;
};

} // namespace hvt::remote
