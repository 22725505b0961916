#pragma once

// The arithmetic of the screenshots tab and the viewer, without widgets: a
// day's shots in hour groups, the gallery's grid geometry (the same figures
// draw the tiles and drive the chips' scrolling), the gap before a shot, the
// viewer's zoom and pan limits, its keys and where a swipe ends.

#include "net/family_records.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace hvt::reports {

struct ShotGroup {
    int count = 0;
    int hour = 0; // local
    qsizetype start = 0; // index of the group's newest shot in the sorted list
};

// Newest first.
QList<ScreenshotRef> newestFirst(QList<ScreenshotRef> shots);
// Runs of consecutive shots of the same local hour.
QList<ShotGroup> groupShots(const QList<ScreenshotRef> &sorted);

struct GalleryGeometry {
    static constexpr int headerHeight = 44;
    static constexpr int padding = 12;
    static constexpr int spacing = 8;
    static constexpr int maxTile = 220;
    static constexpr int captionHeight = 20;

    explicit GalleryGeometry(qreal width);

    qreal gridWidth = 0; // the width less the padding on both sides
    int columns = 1;
    qreal tileWidth = 0;
    qreal tileHeight = 0; // width × 11 / 16

    qreal gridHeight(int shots) const;
    // Where group `index` starts, from the top of the list.
    qreal offsetOf(const QList<ShotGroup> &groups, qsizetype index) const;
    qreal totalHeight(const QList<ShotGroup> &groups) const;
    // The group shown at the top for a scroll offset.
    qsizetype groupAt(const QList<ShotGroup> &groups, qreal offset) const;
};

// Minutes of an unusual gap before shot i (its next older one), else 0.
int gapMinutes(const QList<ScreenshotRef> &sorted, qsizetype index, int intervalSec);

// The viewer's zoom: a uniform scale within 1 … 6 and a translation that
// always keeps the scaled page over the whole page area.
struct Zoom {
    static constexpr qreal minScale = 1;
    static constexpr qreal maxScale = 6;

    QPointF offset;
    qreal scale = 1;

    bool zoomed() const { return scale > 1.01; }
    // Clamps and, at scale 1, returns to the identity.
    static Zoom clamped(QPointF offset, qreal scale, const QSizeF &viewport);
    // Keeps the page point under `focal` under it as far as the clamping allows.
    Zoom around(QPointF focal, qreal factor, const QSizeF &viewport) const;
    QPointF toPage(QPointF p) const { return (p - offset) / scale; }
};

// What a key does in the viewer.
enum class ViewerKey { none, previous, next, first, last, zoomIn, zoomOut, escape };
// `rtl` mirrors the arrows; `repeat` leaves out zoom and Escape.
ViewerKey viewerKey(int key, Qt::KeyboardModifiers modifiers, bool rtl, bool repeat);

// The page a swipe ends on: the fractional page, the fling velocity in
// pixels per second (already mirrored for right-to-left), the page count.
int swipeTarget(qreal page, qreal velocity, int count);

} // namespace hvt::reports
