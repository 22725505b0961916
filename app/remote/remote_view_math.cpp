#include "remote/remote_view_math.h"

#include <algorithm>

namespace hvt::remote {

QRectF videoRect(QSizeF view, QSizeF video)
{
    if (view.width() <= 0 || view.height() <= 0 || video.width() <= 0 || video.height() <= 0)
        return QRectF(QPointF(0, 0), view);
    const double s = std::min(view.width() / video.width(), view.height() / video.height());
    const double w = video.width() * s;
    const double h = video.height() * s;
    const double left = (view.width() - w) / 2;
    const double top = (view.height() - h) / 2;
    return QRectF(left, top, w, h);
}

std::optional<QPointF> normalizePoint(QPointF point, QSizeF view, QSizeF video)
{
    const QRectF r = videoRect(view, video);
    if (r.width() <= 0 || r.height() <= 0)
        return std::nullopt;
    if (point.x() < r.left() || point.y() < r.top() || point.x() >= r.left() + r.width()
        || point.y() >= r.top() + r.height())
        return std::nullopt;
    return QPointF((point.x() - r.left()) / r.width(), (point.y() - r.top()) / r.height());
}

TextSet clickMods(TextSet mods, bool childIsMac, bool parentIsMac)
{
    if (childIsMac || !mods.count(QStringLiteral("meta")))
        return mods;
    mods.erase(QStringLiteral("meta"));
    if (parentIsMac)
        mods.insert(QStringLiteral("ctrl"));
    return mods;
}

QPointF clampPan(QPointF pan, double zoom, QSizeF view)
{
    const double minX = view.width() * (1 - zoom);
    const double minY = view.height() * (1 - zoom);
    return QPointF(std::clamp(pan.x(), std::min(minX, 0.0), 0.0), std::clamp(pan.y(), std::min(minY, 0.0), 0.0));
}

ZoomPan zoomAbout(const ZoomPan &now, double zoom, QPointF focal, QSizeF view)
{
    const double z = std::clamp(zoom, MinZoom, MaxZoom);
    const QPointF content = (focal - now.pan) / now.zoom;
    return { z, clampPan(focal - content * z, z, view) };
}

std::optional<QPointF> viewToChild(QPointF position, const ZoomPan &zp, QSizeF view, QSizeF video)
{
    return normalizePoint((position - zp.pan) / zp.zoom, view, video);
}

TypeDiff typeDiff(const QString &before, const QString &after)
{
    qsizetype p = 0;
    while (p < before.size() && p < after.size() && before.at(p) == after.at(p))
        ++p;
    TypeDiff diff;
    diff.backspaces = int(before.size() - p);
    diff.typed = after.mid(p).left(500);
    return diff;
}

} // namespace hvt::remote
