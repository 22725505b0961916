#pragma once

// The map's geometry: the spherical Web Mercator projection of 256-pixel
// raster tiles, zoom levels 0 to 19, tile addresses from URL templates, ground
// distances in pixels, and the camera that shows a set of points.

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace hvt {

struct LatLon {
    double lat = 0;
    double lon = 0;
    bool operator==(const LatLon &) const = default;
};

namespace tiles {

inline constexpr int tileSize = 256;
inline constexpr int minZoom = 0;
inline constexpr int maxZoom = 19;
// Web Mercator stops short of the poles, where the projection runs to infinity.
inline constexpr double maxLatitude = 85.0511287798066;

// The world pixel of a position at a zoom: x and y run from 0 to 256 * 2^zoom,
// x eastward from longitude -180, y southward from the northern edge.
QPointF project(const LatLon &position, double zoom);
LatLon unproject(const QPointF &world, double zoom);

struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileId &) const = default;
};

// The tile that holds a position at a whole zoom.
TileId tileAt(const LatLon &position, int zoom);
// The column wrapped into 0..2^z - 1 (the world repeats east and west).
int wrapColumn(int x, int zoom);

// The template with "{z}", "{x}" and "{y}" filled in, wherever each stands.
QString tileUrl(const QString &urlTemplate, const TileId &tile);

// Ground metres covered by one pixel at a latitude and zoom.
double metersPerPixel(double latitude, double zoom);

// With nothing to show, the map opens on Hanoi's Old Quarter.
inline constexpr LatLon defaultCenter { 21.0285, 105.8542 };
inline constexpr double defaultZoom = 16;

struct Camera {
    LatLon center = defaultCenter;
    double zoom = defaultZoom;
    bool operator==(const Camera &) const = default;
};

// The camera that shows every point inside the viewport less `margin` on each
// side, no closer than `maxZoom` (one point, or points on one spot, get it).
// No points: the default camera.
Camera fitCamera(const QList<LatLon> &points, const QSizeF &viewport, double margin, double maxZoom);

} // namespace tiles
} // namespace hvt
