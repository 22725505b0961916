#include "reports/shots_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hvt::reports {

QList<ScreenshotRef> newestFirst(QList<ScreenshotRef> shots)
{
    std::stable_sort(shots.begin(), shots.end(),
        [](const ScreenshotRef &a, const ScreenshotRef &b) { return b.takenAt < a.takenAt; });
    return shots;
}

QList<ShotGroup> groupShots(const QList<ScreenshotRef> &sorted)
{
    QList<ShotGroup> groups;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const int hour = sorted[i].takenAt.toLocal().time().hour();
        if (!groups.isEmpty() && groups.last().hour == hour)
            ++groups.last().count;
        else
            groups.append({ 1, hour, i });
    }
    return groups;
}

GalleryGeometry::GalleryGeometry(qreal width)
    : gridWidth(width - 2 * padding)
{
    if (gridWidth <= 0)
        return;
    columns = std::max(1, int(std::ceil(gridWidth / (maxTile + spacing))));
    tileWidth = (gridWidth - (columns - 1) * spacing) / columns;
    tileHeight = tileWidth * 11 / 16;
}

qreal GalleryGeometry::gridHeight(int shots) const
{
    if (gridWidth <= 0 || shots <= 0)
        return 0;
    const int rows = (shots + columns - 1) / columns;
    return rows * tileHeight + (rows - 1) * spacing + 2 * padding;
}

qreal GalleryGeometry::offsetOf(const QList<ShotGroup> &groups, qsizetype index) const
{
    qreal y = 0;
    for (qsizetype i = 0; i < index && i < groups.size(); ++i)
        y += headerHeight + gridHeight(groups[i].count);
    return y;
}

qreal GalleryGeometry::totalHeight(const QList<ShotGroup> &groups) const
{
    return offsetOf(groups, groups.size());
}

qsizetype GalleryGeometry::groupAt(const QList<ShotGroup> &groups, qreal offset) const
{
    qsizetype current = 0;
    qreal y = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (y <= offset + 1)
            current = i;
        else
            break;
        y += headerHeight + gridHeight(groups[i].count);
    }
    return current;
}

int gapMinutes(const QList<ScreenshotRef> &sorted, qsizetype index, int intervalSec)
{
    if (intervalSec < 1 || index < 0 || index + 1 >= sorted.size())
        return 0;
    const qint64 delta = (sorted[index].takenAt.msecsSinceEpoch() - sorted[index + 1].takenAt.msecsSinceEpoch()) / 1000;
    const qint64 threshold = std::max<qint64>(qint64(intervalSec) * 3 / 2, qint64(intervalSec) + 60);
    if (delta <= threshold)
        return 0;
    return int(std::min<qint64>(delta / 60, std::numeric_limits<int>::max()));
}

Zoom Zoom::clamped(QPointF offset, qreal scale, const QSizeF &viewport)
{
    const qreal s = std::clamp(scale, minScale, maxScale);
    if (s <= 1.0001)
        return Zoom {};
    const qreal w = viewport.width();
    const qreal h = viewport.height();
    return Zoom { QPointF(std::clamp(offset.x(), std::min(0.0, w - w * s), 0.0),
                      std::clamp(offset.y(), std::min(0.0, h - h * s), 0.0)),
        s };
}

Zoom Zoom::around(QPointF focal, qreal factor, const QSizeF &viewport) const
{
    const QPointF c = toPage(focal);
    const qreal s = std::clamp(scale * factor, minScale, maxScale);
    return clamped(focal - c * s, s, viewport);
}

ViewerKey viewerKey(int key, Qt::KeyboardModifiers modifiers, bool rtl, bool repeat)
{
    switch (key) {
    case Qt::Key_Left:
        return rtl ? ViewerKey::next : ViewerKey::previous;
    case Qt::Key_Right:
        return rtl ? ViewerKey::previous : ViewerKey::next;
    case Qt::Key_PageUp:
        return ViewerKey::previous;
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return ViewerKey::next;
    case Qt::Key_Home:
        return ViewerKey::first;
    case Qt::Key_End:
        return ViewerKey::last;
    case Qt::Key_Equal:
        return repeat ? ViewerKey::none : ViewerKey::zoomIn;
    case Qt::Key_Plus:
        return repeat || !(modifiers & Qt::KeypadModifier) ? ViewerKey::none : ViewerKey::zoomIn;
    case Qt::Key_Minus:
        return repeat ? ViewerKey::none : ViewerKey::zoomOut;
    case Qt::Key_Escape:
        return repeat ? ViewerKey::none : ViewerKey::escape;
    default:
        return ViewerKey::none;
    }
}

int swipeTarget(qreal page, qreal velocity, int count)
{
    int target;
    if (velocity < -300)
        target = int(std::floor(page)) + 1;
    else if (velocity > 300)
        target = int(std::ceil(page)) - 1;
    else
        target = int(std::round(page));
    return std::clamp(target, 0, std::max(0, count - 1));
}

} // namespace hvt::reports
