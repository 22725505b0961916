#pragma once

// A modal sheet rising from the bottom edge: top corners rounded 28, a drag
// handle, at most 640 wide and a share of the window's height; its content
// scrolls when taller. Dismissed by the barrier, Escape or dragging it down.

#include "kit/navigator.h"

class QScrollArea;

namespace hvt {

class Surface;

struct BottomSheetOptions {
    qreal maxHeightFraction = 9.0 / 16.0;
    bool dragHandle = true;
};

class BottomSheetRoute : public Route {
    Q_OBJECT
public:
    BottomSheetRoute(QWidget *content, const BottomSheetOptions &options = {}, QWidget *parent = nullptr);

    bool isOpaque() const override { return false; }
    QRect surfaceRect() const override;
    Surface *surface() const { return m_surface; }

    static constexpr int maxWidth = 640;
    static constexpr int handleArea = 36;

protected:
    void layoutContent() override;
    QColor barrierColor() const override { return QColor::fromRgba(0x8A000000); }
    int enterDuration() const override { return 250; }
    int exitDuration() const override { return 200; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int sheetHeight(int width) const;

    BottomSheetOptions m_options;
    Surface *m_surface;
    QScrollArea *m_scroll;
    qreal m_drag = 0;
    qreal m_pressY = -1;
};

} // namespace hvt
