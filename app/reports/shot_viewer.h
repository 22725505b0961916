#pragma once

// One day's screenshots full size, one at a time, on a black page over the
// window: arrows, keys (mirrored right to left) and swipes step through them;
// the wheel, a pinch, "=" and "-" and a double click zoom; a drag pans a
// zoomed picture. At the start of each drag the viewer decides whether it
// zooms and pans or turns the page.

#include "net/family_records.h"
#include "reports/shots_model.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QVariantAnimation;

namespace hvt {

class Label;
class ShotImages;

class ScreenshotViewer : public QWidget {
    Q_OBJECT
public:
    enum class Mode { none, undecided, zoom, swipe };

    ScreenshotViewer(
        QList<ScreenshotRef> shots, int index, std::shared_ptr<ShotImages> images, QWidget *parent = nullptr);

    int index() const { return m_index; }
    int count() const { return int(m_shots.size()); }
    const reports::Zoom &zoom() const { return m_zoom; }
    QString title() const;
    QAbstractButton *previousButton() const { return m_prev; }
    QAbstractButton *nextButton() const { return m_next; }
    // The page area, below the bar.
    QWidget *pageArea() const { return m_area; }
    bool isAnimating() const;

    void go(int target);
    void zoomAround(QPointF focal, qreal factor);
    void toggleZoom(std::optional<QPointF> at = std::nullopt);
    // Handles one key; false when the key is not the viewer's.
    bool key(int key, Qt::KeyboardModifiers modifiers, bool repeat);

    // Drags, as the page area's pointer handling calls them.
    void dragStart(QPointF focal, bool trackpad);
    void dragUpdate(QPointF focal, qreal scale, int pointers);
    void dragEnd(qreal velocityX);
    Mode mode() const { return m_mode; }
    qreal pixels() const { return m_pixels; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ViewerArea;
    void setPage(int page);
    void snapToPage();
    void setPixels(qreal pixels);
    void animateTo(int page);
    void preload(int around);
    void updateChrome();
    bool rtl() const { return layoutDirection() == Qt::RightToLeft; }
    qreal pageWidth() const;

    QList<ScreenshotRef> m_shots;
    std::shared_ptr<ShotImages> m_images;
    int m_index = 0;
    reports::Zoom m_zoom;
    qreal m_pixels = 0;
    Mode m_mode = Mode::none;
    bool m_trackpad = false;
    QPointF m_startFocal;
    reports::Zoom m_startZoom;
    qreal m_startPixels = 0;
    std::optional<QPointF> m_doubleTapAt;
    QVariantAnimation *m_pageAnim;
    Label *m_title;
    QWidget *m_area;
    QAbstractButton *m_prev;
    QAbstractButton *m_next;
    // Pointer tracking for the fling velocity.
    QPointF m_lastPos;
    QElapsedTimer m_lastMove;
    qreal m_velocity = 0;
    bool m_pressed = false;
};

} // namespace hvt
