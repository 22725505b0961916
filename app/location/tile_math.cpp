/*
 * Converts between positions, world pixels and tile numbers, and works out the camera for a set of
 * points. The functions keep no state; a zoom's world size sets the scale for project() and its
 * inverse unproject(), on which tileAt() and fitCamera() build.
 */
#include "location/tile_math.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace hvt::tiles {

namespace {

// Fractional zooms work too: 256 at zoom 0, about 724 at 1.5.
double worldSize(double zoom)
{
    return tileSize * std::exp2(zoom);
}

} // namespace

QPointF project(const LatLon &position, double zoom)
{
    const double size = worldSize(zoom);
    const double lat = std::clamp(position.lat, -maxLatitude, maxLatitude);
    const double x = (position.lon + 180.0) / 360.0 * size;
    const double s = std::sin(qDegreesToRadians(lat));
    // The equator gives s = 0 and half the size. At a pole the logarithm would be infinite, which
    // the clamp above prevents.
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI)) * size;
    return { x, y };
}

LatLon unproject(const QPointF &world, double zoom)
{
    const double size = worldSize(zoom);
    // Longitude isn't wrapped: a pixel beyond the world's edge gives a value past 180.
    const double lon = world.x() / size * 360.0 - 180.0;
    const double n = M_PI - 2 * M_PI * world.y() / size;
    const double lat = qRadiansToDegrees(std::atan(std::sinh(n)));
    return { std::clamp(lat, -maxLatitude, maxLatitude), lon };
}

int wrapColumn(int x, int zoom)
{
    const int n = 1 << std::clamp(zoom, minZoom, maxZoom);
    // The remainder keeps the sign of x: at zoom 2, column -1 gives -1 and becomes 3.
    const int wrapped = x % n;
    return wrapped < 0 ? wrapped + n : wrapped;
}

TileId tileAt(const LatLon &position, int zoom)
{
    zoom = std::clamp(zoom, minZoom, maxZoom);
    const QPointF world = project(position, zoom);
    const int n = 1 << zoom;
    const int x = wrapColumn(int(std::floor(world.x() / tileSize)), zoom);
    // The southern edge falls on row n, one past the last, and is pulled back; longitude 180 wraps
    // to column 0.
    const int y = std::clamp(int(std::floor(world.y() / tileSize)), 0, n - 1);
    return { zoom, x, y };
}

QString tileUrl(const QString &urlTemplate, const TileId &tile)
{
    QString url = urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(tile.z));
    url.replace(QLatin1String("{x}"), QString::number(tile.x));
    url.replace(QLatin1String("{y}"), QString::number(tile.y));
    return url;
}

double metersPerPixel(double latitude, double zoom)
{
    constexpr double equator = 2 * M_PI * 6378137.0; // the projection's sphere
    const double lat = std::clamp(latitude, -maxLatitude, maxLatitude);
    // About 156,543 m at the equator at zoom 0, and half that at latitude 60.
    return equator * std::cos(qDegreesToRadians(lat)) / worldSize(zoom);
}

Camera fitCamera(const QList<LatLon> &points, const QSizeF &viewport, double margin, double maxZoomLevel)
{
    if (points.isEmpty())
        return {};
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const LatLon &p : points) {
        const QPointF w = project(p, 0);
        left = std::min(left, w.x());
        right = std::max(right, w.x());
        top = std::min(top, w.y());
        bottom = std::max(bottom, w.y());
    }
    const double width = std::max(1.0, viewport.width() - 2 * margin);
    const double height = std::max(1.0, viewport.height() - 2 * margin);
    double zoom = maxZoomLevel;
    const double dx = right - left;
    const double dy = bottom - top;
    if (dx > 0 || dy > 0) {
        // The tighter axis decides, and a flat one puts no limit. Points 2 pixels apart at zoom 0
        // in 512 usable pixels give a scale of 256, so zoom 8.
        const double scale = std::min(dx > 0 ? width / dx : INFINITY, dy > 0 ? height / dy : INFINITY);
        zoom = std::min(maxZoomLevel, std::log2(scale));
    }
    zoom = std::clamp(zoom, double(minZoom), double(maxZoom));
    if (dx == 0 && dy == 0)
        return { points.first(), zoom }; // one spot: exactly there, not a projection's round trip away
    // The middle is taken in projected pixels, not degrees, so the space north and south comes out
    // equal.
    return { unproject(QPointF((left + right) / 2, (top + bottom) / 2), 0), zoom };
}

} // namespace hvt::tiles
