#pragma once

// A page shown as a sheet along the end edge of the window over a dimmed
// barrier: 560 wide (the whole width under 640), the window's full height,
// start-side corners rounded 20; it slides in from beyond the end edge.

#include "kit/navigator.h"

namespace hvt {

class Surface;

class SideSheetRoute : public Route {
    Q_OBJECT
public:
    explicit SideSheetRoute(QWidget *page, QWidget *parent = nullptr);

    bool isOpaque() const override { return false; }
    QRect surfaceRect() const override;
    Surface *surface() const { return m_surface; }

    static constexpr int sheetWidth = 560;
    static constexpr int fullWidthBelow = 640;

protected:
    void layoutContent() override;
    QColor barrierColor() const override { return QColor::fromRgba(0x66000000); }
    int enterDuration() const override { return 220; }
    void paintEvent(QPaintEvent *event) override;

private:
    Surface *m_surface;
};

} // namespace hvt
