/*
 * Answers map tile requests with PNG pictures that it draws from arithmetic alone, without stored
 * map data. Each route hands the captured path texts to answer(), which counts the request,
 * applies a forced failure if one is set, checks the coordinates, and then takes the tile from the
 * cache or has drawTile() paint it. Shapes are placed in world pixels of zoom 16 and scaled to the
 * wanted zoom, so neighbouring tiles and different zooms show the same town. The style changes
 * only the colours, but it is part of the cache key and of the request and failure tables.
 */
#include "ops_location.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace hvt::fake {

namespace {

// lookOf fills this by position, so a change in the order of the fields must be made in its four
// lists too.
struct Look {
    QColor land, park, water, minor, major, outline;
};

// A style without a branch of its own, "osm" among them, gets the last set of colours.
Look lookOf(const QString &style)
{
    if (style == QLatin1String("esri"))
        return { QColor(0xF2, 0xEF, 0xE9), QColor(0xC9, 0xE3, 0xB5), QColor(0x9C, 0xC0, 0xE4), QColor(0xFF, 0xFF, 0xFF),
            QColor(0xF7, 0xD7, 0x8E), QColor(0xD0, 0xC8, 0xBA) };
    if (style == QLatin1String("osmfr"))
        return { QColor(0xEE, 0xEA, 0xE2), QColor(0xBF, 0xDD, 0xB0), QColor(0xA5, 0xC9, 0xE8), QColor(0xFF, 0xFF, 0xFF),
            QColor(0xF4, 0xA5, 0x8A), QColor(0xC8, 0xC0, 0xB4) };
    if (style == QLatin1String("esri-topo"))
        return { QColor(0xEF, 0xEB, 0xDC), QColor(0xB8, 0xD6, 0xA2), QColor(0x98, 0xBD, 0xDD), QColor(0xFA, 0xFA, 0xF5),
            QColor(0xE8, 0xC6, 0x7C), QColor(0xC4, 0xBB, 0xA5) };
    return { QColor(0xF2, 0xEF, 0xE9), QColor(0xC8, 0xFA, 0xCC), QColor(0xAA, 0xD3, 0xDF), QColor(0xFF, 0xFF, 0xFF),
        QColor(0xF9, 0xB2, 0x9C), QColor(0xD6, 0xCF, 0xC4) };
}

// World pixels at zoom 16 of a position (Web Mercator).
QPointF world16(double lat, double lon)
{
    // At zoom 16 the world is 65536 tiles of 256 pixels wide, 16,777,216 in all; longitude 0 falls
    // at 8,388,608.
    const double size = 256.0 * 65536.0;
    const double s = std::sin(qDegreesToRadians(lat));
    // y grows southward, with the equator at half the size. The latitude must lie strictly between
    // -90 and 90, as the logarithm has no finite value at the poles.
    return { (lon + 180.0) / 360.0 * size, (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI)) * size };
}

// The same pair gives the same number whichever tile asks, so a park crossing a tile border is
// drawn on both sides. The casts to unsigned make the multiplications wrap, where signed overflow
// would be undefined.
quint32 mix(qint64 a, qint64 b)
{
    quint64 h = quint64(a) * 0x9E3779B97F4A7C15ULL ^ (quint64(b) + 0x632BE59BD9B4E019ULL);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 27;
    return quint32(h);
}

} // namespace

const QStringList &TileArea::styles()
{
    static const QStringList list { QString(), QStringLiteral("osm"), QStringLiteral("esri"), QStringLiteral("osmfr"),
        QStringLiteral("esri-topo") };
    return list;
}

// Paints back to front: land, parks, water, minor streets, major streets. What comes later covers
// what came before, so streets cross the river and the lakes.
QByteArray TileArea::drawTile(const QString &style, int z, int x, int y)
{
    const Look look = lookOf(style);
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(look.land);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // 1 at zoom 16, 4 at zoom 14 (a tile spans 1024 world pixels) and 1/8 at zoom 19 (32 world
    // pixels).
    const double scale = std::exp2(16 - z); // zoom-16 pixels per tile pixel
    const QPointF origin(x * 256.0 * scale, y * 256.0 * scale);
    auto toTile = [&](const QPointF &w) { return (w - origin) / scale; };
    const QRectF tileWorld(origin, QSizeF(256 * scale, 256 * scale));

    // Parks: some blocks of a coarse grid, inset from their streets.
    const double block = 1024;
    // With a block of 1024 this comes to 256 / scale >= 2, so parks appear from zoom 9 on, where a
    // block is 8 tile pixels wide. Below that there would be too many tiny blocks to walk through.
    if (256 / scale * block / 1024 >= 2) {
        const qint64 bx0 = qint64(std::floor(tileWorld.left() / block)), bx1 = qint64(std::floor(tileWorld.right() / block));
        const qint64 by0 = qint64(std::floor(tileWorld.top() / block)), by1 = qint64(std::floor(tileWorld.bottom() / block));
        p.setPen(Qt::NoPen);
        p.setBrush(look.park);
        for (qint64 by = by0; by <= by1 && by - by0 < 64; ++by)
            for (qint64 bx = bx0; bx <= bx1 && bx - bx0 < 64; ++bx)
                if (mix(bx, by) % 7 == 0)
                    p.drawRect(QRectF(toTile(QPointF(bx * block + 60, by * block + 60)),
                        toTile(QPointF((bx + 1) * block - 60, (by + 1) * block - 60))));
    }

    // Water: a river south-west to north-east, and the lakes of the demo town.
    QPainterPath river;
    const double step = 256 * scale / 16;
    // Runs from one step left of the tile to one step right of it, so the line does not end at the
    // border.
    for (int i = -1; i <= 17; ++i) {
        const double wx = tileWorld.left() + i * step;
        // A straight line through a fixed point of the town, rising to the north-east because y
        // grows downward, plus a wave 900 world pixels high that repeats about every 16,336. It
        // depends on wx alone, so adjoining tiles agree.
        const double wy = world16(21.03, 105.80).y() - (wx - world16(21.03, 105.80).x()) * 0.55
            + 900 * std::sin(wx / 2600.0);
        const QPointF at = toTile(QPointF(wx, wy));
        if (i == -1)
            river.moveTo(at);
        else
            river.lineTo(at);
    }
    // The parks leave their brush set, and drawPath would fill the open river path with it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.water, std::max(2.0, 260 / scale), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(river);
    p.setPen(Qt::NoPen);
    p.setBrush(look.water);
    struct Lake {
        double lat, lon, rx, ry; // radii in zoom-16 pixels
    };
    for (const Lake &lake : { Lake { 21.0287, 105.8524, 110, 210 }, Lake { 21.0560, 105.8190, 900, 700 },
             Lake { 21.0195, 105.8420, 160, 120 } })
        p.drawEllipse(toTile(world16(lake.lat, lake.lon)), std::max(1.0, lake.rx / scale), std::max(1.0, lake.ry / scale));

    // Streets: a minor grid and a major one, each drawn once it is wide enough apart.
    auto grid = [&](double spacing, const QColor &color, double width) {
        // Minor streets, 256 apart, show from zoom 13 (32 tile pixels), major ones, 2048 apart,
        // from zoom 10 (also 32); one zoom lower the gap is 16.
        if (spacing / scale < 18)
            return;
        p.setPen(QPen(look.outline, width + 1.5));
        // The first pass draws the wider outline of the whole grid, the second the street colour,
        // so crossings stay open instead of being cut by outlines.
        for (int pass = 0; pass < 2; ++pass) {
            // Starts at a multiple of the spacing in world pixels, at or before the tile's edge,
            // so streets continue from tile to tile.
            for (double wx = std::floor(tileWorld.left() / spacing) * spacing; wx <= tileWorld.right(); wx += spacing)
                p.drawLine(toTile(QPointF(wx, tileWorld.top())), toTile(QPointF(wx, tileWorld.bottom())));
            for (double wy = std::floor(tileWorld.top() / spacing) * spacing; wy <= tileWorld.bottom(); wy += spacing)
                p.drawLine(toTile(QPointF(tileWorld.left(), wy)), toTile(QPointF(tileWorld.right(), wy)));
            p.setPen(QPen(color, width));
        }
    };
    grid(256, look.minor, std::clamp(20 / scale, 1.0, 9.0));
    // Every eighth minor street lies under a major one, so the major grid has to come second.
    grid(2048, look.major, std::clamp(40 / scale, 1.5, 14.0));
    p.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void TileArea::setFailure(int status, const QString &style)
{
    // Null means every source and also drops the single failures, so a null style with status 0
    // resets everything. The test is for null, not empty, as an empty string can name the
    // service's own source.
    if (style.isNull()) {
        m_failAll = status;
        m_failure.clear();
        return;
    }
    if (status == 0)
        m_failure.remove(style);
    else
        m_failure.insert(style, status);
}

void TileArea::clearRequests()
{
    // Both counters go together or the total would no longer match the sources. Cached tiles and
    // forced failures stay.
    m_requests.clear();
    m_total = 0;
}

QHttpServerResponse TileArea::answer(const QString &style, const QString &zText, const QString &xText, const QString &yText)
{
    // Counted before any check, so refused and invalid requests are included.
    ++m_total;
    ++m_requests[style];
    // A failure for all sources wins over one for a single source; a source without an entry
    // yields 0 and is served.
    const int status = m_failAll ? m_failAll : m_failure.value(style);
    if (status)
        return QHttpServerResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("busy"),
            QHttpServerResponse::StatusCode(status));
    bool okZ = false, okX = false, okY = false;
    const int z = zText.toInt(&okZ);
    const int x = xText.toInt(&okX);
    QString yPlain = yText;
    if (yPlain.endsWith(QLatin1String(".png")))
        yPlain.chop(4);
    const int y = yPlain.toInt(&okY);
    // Valid x and y run from 0 to 2^z - 1, so 0 to 3 at zoom 2. z is checked first, which keeps
    // the shift within 0 to 19.
    if (!okZ || !okX || !okY || z < 0 || z > 19 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    // Built from the parsed numbers, so "5" and "5.png" share one entry.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(style).arg(z).arg(x).arg(y);
    // The cache owns the new array. Each tile costs 1 of the 3000 allowed, so the one just
    // inserted is still there when it is read below.
    if (!m_drawn.contains(key))
        m_drawn.insert(key, new QByteArray(drawTile(style, z, x, y)));
    QHttpServerResponse response(QByteArrayLiteral("image/png"), *m_drawn.object(key));
    // Seven days. Only pictures get this header; the failure replies above leave it out.
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=604800"));
    return response;
}

void TileArea::registerRoutes(Router &router)
{
    // The service's own template, then the public sources' paths under their folders.
    router.route("GET", QStringLiteral("/tiles/{z}/{x}/{y}"),
        [this](const Request &r) { return answer(QString(), r.captures.at(0), r.captures.at(1), r.captures.at(2)); });
    router.route("GET", QStringLiteral("/tiles/osm/{z}/{x}/{y}"), [this](const Request &r) {
        return answer(QStringLiteral("osm"), r.captures.at(0), r.captures.at(1), r.captures.at(2));
    });
    router.route("GET", QStringLiteral("/tiles/osmfr/hot/{z}/{x}/{y}"), [this](const Request &r) {
        return answer(QStringLiteral("osmfr"), r.captures.at(0), r.captures.at(1), r.captures.at(2));
    });
    router.route("GET", QStringLiteral("/tiles/esri/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}"),
        [this](const Request &r) {
            // These paths put y before x, so captures 2 and 1 are swapped to match the order
            // answer() expects.
            return answer(QStringLiteral("esri"), r.captures.at(0), r.captures.at(2), r.captures.at(1));
        });
    router.route("GET", QStringLiteral("/tiles/esri/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/{z}/{y}/{x}"),
        [this](const Request &r) {
            return answer(QStringLiteral("esri-topo"), r.captures.at(0), r.captures.at(2), r.captures.at(1));
        });
    router.addPublicPrefix(QStringLiteral("/tiles"));
}

} // namespace hvt::fake
