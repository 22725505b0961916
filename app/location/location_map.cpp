/*
 * Draws a raster tile map with a track, accuracy circles, markers and tile credits over it, and
 * turns drags, wheel, keys and pinches into camera moves. Camera changes all end in setCamera,
 * which normalises the camera, schedules a repaint and announces the move; painting then derives
 * one Frame from the camera and hands it to the layers from bottom to top. Painting also drives
 * loading: paintTiles notes the tiles it wants, cancels loads that left the view and requests what
 * is missing, and a finished load schedules the next paint. Template, loads and failures belong to
 * one layer key, and syncLayer replaces them together when that key changes.
 */
#include "location/location_map.h"

#include "location/location_icons.h"
#include "location/location_texts.h"
#include "location/tile_loader.h"
#include "location/tile_sources.h"

#include "kit/external_url.h"
#include "kit/formatters.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "net/family_store.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hvt {

namespace {

constexpr QRgb trackBlue = 0xFF2F7FC1;
constexpr QRgb deviceGreen = 0xFF0E6B5C;
constexpr QRgb selectedOrange = 0xFFD9653B;
constexpr QRgb ownBlue = 0xFF1A73E8;
constexpr QRgb landColor = 0xFFE5E3DF; // what tiles mostly are, so loading does not flash
// Screen pixels the view moves for one press of an arrow key.
constexpr double panStep = 80;
constexpr int ancestorLevels = 4;

QString pinLabel(const Device &device)
{
    // A name of nothing but spaces counts as empty, so the pin falls back to the device's name.
    const QString child = device.childName.trimmed();
    return child.isEmpty() ? device.name : child;
}

// Stacks three faint shapes grown by 3, 2 and 1 pixels, so the shade is densest near the box and
// fades outwards. All are shifted 2 pixels down: the largest reaches 1 pixel above the box but 5
// below it. The painter is left without a pen and with the shadow brush, so callers set their own
// afterwards.
void softShadow(QPainter &p, const QRectF &box, qreal radius, bool round)
{
    p.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 18));
        const QRectF r = box.adjusted(-i, -i + 2, i, i + 2);
        if (round)
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, radius + i, radius + i);
    }
}

void paintPin(QPainter &p, const QPointF &tip, const QString &label, DevicePlatform platform)
{
    // The tip is the exact position and the box floats 8 pixels above it: a tip at (100, 100)
    // gives a box from 80 to 120 across and 52 to 92 down.
    const QRectF box(tip.x() - 20, tip.y() - 8 - 40, 40, 40);
    softShadow(p, box, 14, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 14, 14);
    QPolygonF tail;
    // The tail starts half a pixel inside the box so that no seam shows between the two
    // antialiased shapes.
    tail << QPointF(tip.x() - 6, box.bottom() - 0.5) << QPointF(tip.x() + 6, box.bottom() - 0.5) << tip;
    p.drawPolygon(tail);

    const QRectF avatar = box.adjusted(3, 3, -3, -3);
    p.setBrush(ChildAvatar::avatarColor(label));
    // 34 is the avatar's side, the 40 pixel box less 3 on either side; the corner radius here and
    // the font size below are fractions of it and must follow if the box changes.
    p.drawRoundedRect(avatar, 0.36 * 34, 0.36 * 34);
    p.setPen(Qt::white);
    p.setFont(TextStyle { 0.45 * 34, 700 }.font());
    p.drawText(avatar, Qt::AlignCenter, ChildAvatar::avatarLetter(label));

    if (const std::optional<Icon> icon = platformIcon(platform)) {
        // The badge hangs 4 pixels over the avatar's lower right corner, which puts it 1 pixel
        // outside the white box.
        const QRectF badge(avatar.right() + 4 - 16, avatar.bottom() + 4 - 16, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(badge);
        paintIcon(p, glyph(*icon), badge.adjusted(2, 2, -2, -2), QColor::fromRgba(deviceGreen));
    }
}

// A round "i" that folds the credits away and back.
class CreditsToggle : public QAbstractButton {
public:
    explicit CreditsToggle(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, but a click does not take the keyboard focus, so a map that has it
        // keeps its arrow keys.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Full opacity is how the button shows that it has the keyboard focus.
        p.setBrush(QColor(255, 255, 255, hasFocus() ? 255 : 225));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        paintIcon(p, glyph(LocationIcon::attribution), QRectF(rect()).adjusted(3, 3, -3, -3), QColor(0x44, 0x44, 0x44));
    }
};

} // namespace

// The credits of the tiles: always OpenStreetMap's contributors, and the
// current source's own name when it is another.
class LocationMap::Attribution : public QWidget {
public:
    explicit Attribution(QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 8, 2);
        row->setSpacing(6);
        // Created without a parent; adding it to the row makes this widget its parent. It must
        // exist before retranslate, which writes to it.
        m_toggle = new CreditsToggle;
        retranslate();
        row->addWidget(m_toggle);
        m_links = new QLabel;
        m_links->setTextFormat(Qt::RichText);
        m_links->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        m_links->setFont(TextStyle { 11, 400 }.font());
        QPalette palette = m_links->palette();
        palette.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
        palette.setColor(QPalette::Link, QColor(0x33, 0x33, 0x33));
        m_links->setPalette(palette);
        row->addWidget(m_links);
        connect(m_links, &QLabel::linkActivated, this, [](const QString &link) { openExternalUrl(QUrl(link)); });
        connect(m_toggle, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    }

    // Name and link are escaped because the label reads its text as HTML. Both go into one arg
    // call, which substitutes in a single pass, so a percent sequence inside a link is not
    // mistaken for a placeholder. The size may change here without onResized being called; the
    // caller has to place the widget again.
    void setCredits(QList<TileCredit> credits)
    {
        m_credits = std::move(credits);
        QStringList parts;
        for (const TileCredit &c : m_credits)
            parts.append(QStringLiteral("<a href=\"%1\" style=\"color:#333333\">%2</a>")
                             .arg(c.link.toHtmlEscaped(), c.name.toHtmlEscaped()));
        m_links->setText(parts.join(QStringLiteral(" · ")));
        adjustSize();
    }
    const QList<TileCredit> &credits() const { return m_credits; }

    // Folding hides the links and leaves the toggle. The widget keeps its top-left corner when its
    // size changes, so onResized lets the map anchor it to the bottom again.
    void setOpen(bool open)
    {
        m_open = open;
        m_links->setVisible(open);
        adjustSize();
        if (auto *map = parentWidget())
            QMetaObject::invokeMethod(map, [map] { map->update(); }, Qt::QueuedConnection);
        if (onResized)
            onResized();
    }
    bool isOpen() const { return m_open; }

    std::function<void()> onResized;

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            retranslate();
    }

    void paintEvent(QPaintEvent *) override
    {
        // Folded, the pill behind the links disappears and only the round toggle is seen.
        if (!m_open)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 215));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    void retranslate()
    {
        m_toggle->setAccessibleName(lk(QStringLiteral("credits")));
        m_toggle->setToolTip(lk(QStringLiteral("credits")));
    }

    CreditsToggle *m_toggle;
    QLabel *m_links;
    QList<TileCredit> m_credits;
    bool m_open = true;
};

// World pixels double with each zoom level, so a point stored at zoom 0 needs only a
// multiplication: at zoom 3, (10, 20) becomes (80, 160) before the origin is taken off. It is
// built once per paint so that the layers agree on the geometry.
struct LocationMap::Frame {
    double zoom;
    QPointF origin; // the world point (at `zoom`) at the widget's top-left corner

    QPointF toScreen(const LatLon &p) const { return tiles::project(p, zoom) - origin; }
    QPointF fromWorld0(const QPointF &w) const { return w * std::exp2(zoom) - origin; }
};

LocationMap::LocationMap(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("locationMap"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    m_attribution = new Attribution(this);
    m_attribution->onResized = [this] { placeAttribution(); };
    TileState &state = TileState::instance();
    connect(&state, &TileState::badTilesChanged, this, &LocationMap::syncLayer);
    connect(&state, &TileState::retryChanged, this, &LocationMap::syncLayer);
    // The entries must go along with the loads: paintTiles does not request a tile found in
    // m_loads, so a leftover would keep a visible tile from being asked for again.
    connect(&state, &TileState::restingStarted, this, [this] {
        for (quint64 id : std::as_const(m_loads))
            TileLoader::instance().cancel(id);
        m_loads.clear();
    });
    connect(&store, &FamilyStore::changed, this, &LocationMap::syncLayer);
    connect(&TileLoader::instance(), &TileLoader::refreshed, this, [this](const QString &url) {
        // m_wanted holds what the last paint needed, so a refreshed tile outside the view costs no
        // repaint.
        if (m_wanted.contains(url))
            update();
    });
    setInteractive(true);
    // Needs m_attribution, since a new layer also sets the credits.
    syncLayer();
}

LocationMap::~LocationMap()
{
    // The callbacks of these loads capture this map, so none may stay under way once it is gone.
    for (quint64 id : std::as_const(m_loads))
        TileLoader::instance().cancel(id);
}

void LocationMap::setPins(QList<MapPin> pins)
{
    m_pins = std::move(pins);
    update();
}

// Projects each point once, at zoom 0, so that painting need not project the track again. A
// selection past the new end is dropped; one still in range stays and now marks whichever point
// has that index.
void LocationMap::setTrack(QList<DeviceLocation> track)
{
    m_track = std::move(track);
    m_trackWorld.clear();
    m_trackWorld.reserve(m_track.size());
    for (const DeviceLocation &p : std::as_const(m_track))
        m_trackWorld.append(tiles::project({ p.lat, p.lon }, 0));
    if (m_selected && *m_selected >= m_track.size())
        m_selected.reset();
    update();
}

// A negative index or one past the end clears the selection. It is checked against the current
// track, so set the track first.
void LocationMap::setSelected(std::optional<int> index)
{
    m_selected = index && *index >= 0 && *index < m_track.size() ? index : std::nullopt;
    update();
}

void LocationMap::setMe(std::optional<LatLon> me)
{
    m_me = me;
    update();
}

void LocationMap::setInteractive(bool interactive)
{
    m_interactive = interactive;
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(interactive ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    setAttribute(Qt::WA_AcceptTouchEvents, interactive);
}

void LocationMap::setTopCornerRadius(qreal radius)
{
    m_topRadius = radius;
    // Outside the rounded corners the card beneath shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, radius <= 0);
    update();
}

// Pins without a location are left out. Fewer than two points have no extent to fit, so the map
// centres on the single point, or on the default centre when there is none.
void LocationMap::showEverything()
{
    QList<LatLon> points;
    for (const MapPin &pin : std::as_const(m_pins))
        if (pin.location)
            points.append({ pin.location->lat, pin.location->lon });
    for (const DeviceLocation &p : std::as_const(m_track))
        points.append({ p.lat, p.lon });
    if (m_me)
        points.append(*m_me);
    if (points.size() >= 2)
        fitTo(points, fitMargin, fitMaxZoom);
    else
        moveTo(points.isEmpty() ? tiles::defaultCenter : points.first(), tiles::defaultZoom);
}

void LocationMap::moveTo(const LatLon &center, double zoom)
{
    // An explicit move overrides a fit still waiting for a size; otherwise the first resize would
    // undo the move.
    m_pendingFit.reset();
    setCamera({ center, zoom });
}

// An empty list changes nothing, not even a waiting fit. Before the map has had a real size only
// the latest request is kept, and resizeEvent carries it out.
void LocationMap::fitTo(const QList<LatLon> &points, double margin, double maxZoom)
{
    if (points.isEmpty())
        return;
    if (!m_sized) {
        m_pendingFit = Fit { points, margin, maxZoom };
        return;
    }
    m_pendingFit.reset();
    setCamera(tiles::fitCamera(points, size(), margin, maxZoom));
}

// Longitude wraps instead of stopping, so panning can go round the world: 190 becomes -170. The
// comparison comes after the normalising, so a request that ends at the same camera, such as
// zooming in about the centre at the highest level, neither repaints nor emits.
void LocationMap::setCamera(tiles::Camera camera)
{
    camera.zoom = std::clamp(camera.zoom, double(tiles::minZoom), double(tiles::maxZoom));
    camera.center.lat = std::clamp(camera.center.lat, -tiles::maxLatitude, tiles::maxLatitude);
    camera.center.lon = std::remainder(camera.center.lon, 360.0);
    if (camera == m_camera)
        return;
    m_camera = camera;
    update();
    Q_EMIT cameraChanged();
}

// The same mapping as Frame::toScreen, for use outside a paint.
QPointF LocationMap::toScreen(const LatLon &position) const
{
    const QPointF center = tiles::project(m_camera.center, m_camera.zoom);
    return tiles::project(position, m_camera.zoom) - center + QPointF(width() / 2.0, height() / 2.0);
}

QStringList LocationMap::credits() const
{
    QStringList out;
    if (m_attribution->isOpen())
        for (const TileCredit &c : m_attribution->credits())
            out.append(c.name);
    return out;
}

// Runs on each store change, so it must do nothing while the key stays the same. A new key empties
// m_failed too, which gives tiles that failed before another chance. Callbacks of the old layer
// that still arrive carry the old key, and tileLoaded drops them.
void LocationMap::syncLayer()
{
    const QString tmpl = tilesFor(m_store);
    const QString key = TileState::instance().layerKey(tmpl);
    if (key == m_layerKey)
        return;
    for (quint64 id : std::as_const(m_loads))
        TileLoader::instance().cancel(id);
    m_loads.clear();
    m_failed.clear();
    m_template = tmpl;
    m_layerKey = key;
    updateAttribution();
    update();
}

void LocationMap::updateAttribution()
{
    QList<TileCredit> credits { { QStringLiteral("OpenStreetMap contributors"), osmCopyrightLink() } };
    const TileCredit credit = creditFor(m_template);
    // OpenStreetMap is credited already, so a source of that name is not listed twice.
    if (!m_template.isEmpty() && !credit.name.isEmpty() && credit.name != QLatin1String("OpenStreetMap"))
        credits.append(credit);
    m_attribution->setCredits(credits);
    placeAttribution();
}

// Sits 6 pixels from the bottom left corner, or the bottom right in a right-to-left layout. The
// size has to be settled first because the position is derived from it.
void LocationMap::placeAttribution()
{
    m_attribution->adjustSize();
    const QSize s = m_attribution->size();
    const int x = layoutDirection() == Qt::RightToLeft ? width() - s.width() - 6 : 6;
    m_attribution->move(x, height() - s.height() - 6);
}

void LocationMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!size().isEmpty()) {
        // Set before fitTo, which would otherwise just store the fit again.
        m_sized = true;
        if (m_pendingFit) {
            // A copy is needed: fitTo takes the points by reference and resets m_pendingFit before
            // it uses them.
            const Fit fit = *m_pendingFit;
            fitTo(fit.points, fit.margin, fit.maxZoom);
        }
    }
    placeAttribution();
}

void LocationMap::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeAttribution();
}

void LocationMap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_topRadius > 0) {
        QPainterPath shape;
        // The shape reaches one radius below the widget, so its lower corners fall outside and the
        // bottom stays square: with a height of 200 and a radius of 12 it ends at 212.
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, m_topRadius), m_topRadius, m_topRadius);
        p.setClipPath(shape);
    }
    p.fillRect(rect(), QColor::fromRgba(landColor));
    Frame frame { m_camera.zoom,
        tiles::project(m_camera.center, m_camera.zoom) - QPointF(width() / 2.0, height() / 2.0) };
    paintTiles(p, frame);
    // Turned on after the tiles, whose edges at fractional positions could otherwise blend with
    // the background and show as lines.
    p.setRenderHint(QPainter::Antialiasing);
    paintTrack(p, frame);
    paintCircles(p, frame);
    paintMarkers(p, frame);
    if (hasFocus() && m_interactive) {
        p.setPen(QPen(currentTheme().scheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void LocationMap::paintTiles(QPainter &p, const Frame &frame)
{
    // Emptied even when there is no template, so refreshes of earlier tiles no longer trigger
    // paints.
    m_wanted.clear();
    if (m_template.isEmpty())
        return;
    // Tiles exist for whole levels only, so the nearest is taken and scaled by the rest: zoom 14.3
    // draws level 14 at about 1.23 times its size, zoom 14.6 draws level 15 at about 0.76.
    const int z = std::clamp(int(std::lround(frame.zoom)), tiles::minZoom, tiles::maxZoom);
    const double scale = std::exp2(frame.zoom - z);
    const double side = tiles::tileSize * scale;
    const QPointF origin = frame.origin / scale; // the top-left corner in world pixels at z
    const int n = 1 << z;
    // Columns may run past either end because the map repeats sideways; they are wrapped for the
    // address while the target keeps the unwrapped column. Rows do not repeat and are cut to 0 to
    // n - 1.
    const int x0 = int(std::floor(origin.x() / tiles::tileSize));
    const int x1 = int(std::floor((origin.x() + width() / scale) / tiles::tileSize));
    const int y0 = std::max(0, int(std::floor(origin.y() / tiles::tileSize)));
    const int y1 = std::min(n - 1, int(std::floor((origin.y() + height() / scale) / tiles::tileSize)));
    if (scale != 1.0)
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    QStringList missing;
    TileLoader &loader = TileLoader::instance();
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            const QRectF target((tx * tiles::tileSize - origin.x()) * scale, (ty * tiles::tileSize - origin.y()) * scale,
                side, side);
            const int wx = tiles::wrapColumn(tx, z);
            const QString url = tiles::tileUrl(m_template, { z, wx, ty });
            m_wanted.insert(url);
            if (const QImage *image = loader.image(url)) {
                // Half a pixel of overlap to the right and below hides hairline gaps between
                // scaled tiles.
                p.drawImage(target.adjusted(0, 0, 0.5, 0.5), *image);
                continue;
            }
            // A coarser tile already in memory stands in while this one loads.
            for (int k = 1; k <= ancestorLevels && z - k >= 0; ++k) {
                const QString parent = tiles::tileUrl(m_template, { z - k, wx >> k, ty >> k });
                if (const QImage *image = loader.image(parent)) {
                    const double part = double(tiles::tileSize) / (1 << k);
                    // The low k bits of column and row tell which part of the coarser tile is
                    // wanted. For k = 2 and column 13 the parent is column 3 (13 >> 2), and 13 & 3
                    // = 1 starts the source a quarter of the way across.
                    const QRectF source((wx & ((1 << k) - 1)) * part, (ty & ((1 << k) - 1)) * part, part, part);
                    p.drawImage(target.adjusted(0, 0, 0.5, 0.5), *image, source);
                    break;
                }
            }
            // A failed tile is not asked for again within this layer, or each repaint would repeat
            // the request.
            if (!m_failed.contains(url) && !m_loads.contains(url) && !TileState::instance().resting())
                missing.append(url);
        }
    }
    // Tiles that left the view are not worth the server's time.
    for (auto it = m_loads.begin(); it != m_loads.end();) {
        if (m_wanted.contains(it.key())) {
            ++it;
            continue;
        }
        loader.cancel(it.value());
        it = m_loads.erase(it);
    }
    // Requested only after the loops above, because a load that answers at once changes m_loads
    // and m_failed.
    for (const QString &url : std::as_const(missing))
        requestTile(url);
}

void LocationMap::requestTile(const QString &url)
{
    const QString key = m_layerKey;
    // The entry goes in before the call so that an answer arriving inside load can remove it. The
    // number is stored only if the entry is still there; otherwise a finished tile would look as
    // if it were still on its way.
    m_loads.insert(url, 0);
    const quint64 id = TileLoader::instance().load(url, this, [this, url, key](bool ok) { tileLoaded(url, key, ok); });
    if (m_loads.contains(url))
        m_loads[url] = id;
}

void LocationMap::tileLoaded(const QString &url, const QString &key, bool ok)
{
    // An answer for an earlier layer must not touch the current sets or count against the current
    // source.
    if (key != m_layerKey)
        return;
    m_loads.remove(url);
    if (ok) {
        update();
        return;
    }
    m_failed.insert(url);
    // Reported with the template this layer was built with; the state may
    // switch every map to the next source at once.
    TileState::instance().tileFailed(m_template);
}

void LocationMap::paintTrack(QPainter &p, const Frame &frame)
{
    if (m_trackWorld.size() < 2)
        return;
    // A long day has thousands of points within a pixel of each other: the
    // line goes through those at least a pixel apart (and always the last).
    QPainterPath path;
    QPointF last = frame.fromWorld0(m_trackWorld.first());
    path.moveTo(last);
    const qsizetype end = m_trackWorld.size() - 1;
    for (qsizetype i = 1; i <= end; ++i) {
        const QPointF at = frame.fromWorld0(m_trackWorld.at(i));
        // Measured from the last point drawn, not the last one seen, so slow drift adds up: with
        // steps of 0.4 pixels along one axis the points at 0.4 and 0.8 are skipped and the one at
        // 1.2 is drawn.
        if (i < end && (at - last).manhattanLength() < 1.0)
            continue;
        path.lineTo(at);
        last = at;
    }
    QColor blue = QColor::fromRgba(trackBlue);
    blue.setAlphaF(0.75);
    p.setPen(QPen(blue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void LocationMap::paintCircles(QPainter &p, const Frame &frame)
{
    const QColor green = QColor::fromRgba(deviceGreen);
    for (const MapPin &pin : std::as_const(m_pins)) {
        // Written as a negated comparison so that an accuracy that is not a number is skipped as
        // well. Exactly the limit gets no circle, nor does zero or less.
        if (!pin.location || !(pin.location->acc < accuracyCircleLimit) || pin.location->acc <= 0)
            continue;
        // Metres become pixels at the pin's own latitude: 50 metres at 0.5 metres per pixel is a
        // radius of 100.
        const double radius = pin.location->acc / tiles::metersPerPixel(pin.location->lat, frame.zoom);
        // A circle this large would mostly just tint the whole map: on a map 800 pixels wide and
        // less high it is left out beyond 3200.
        if (radius > 4 * std::max(width(), height()))
            continue;
        p.setPen(QPen(withOpacity(green, 0.5), 1));
        p.setBrush(withOpacity(green, 0.12));
        p.drawEllipse(frame.toScreen({ pin.location->lat, pin.location->lon }), radius, radius);
    }
}

void LocationMap::paintMarkers(QPainter &p, const Frame &frame)
{
    // Used for the track dots only. A stamp reaches 8 pixels around its point, less than the
    // margin on each side, so dots do not vanish while partly in view.
    const QRectF visible = QRectF(rect()).adjusted(-30, -60, 30, 30);
    // One dot drawn once and stamped: thousands of antialiased circles cost
    // far more. A dot within a pixel of the one before it would hide under it.
    const qreal ratio = devicePixelRatioF();
    // Redrawn when the map moves to a screen with another pixel ratio; at ratio 2 the pixmap has
    // 32 by 32 real pixels but still measures 16 by 16 here.
    if (m_dot.isNull() || m_dot.devicePixelRatio() != ratio) {
        m_dot = QPixmap(QSize(16, 16) * ratio);
        m_dot.setDevicePixelRatio(ratio);
        m_dot.fill(Qt::transparent);
        QPainter dot(&m_dot);
        dot.setRenderHint(QPainter::Antialiasing);
        dot.setPen(QPen(QColor::fromRgba(trackBlue), 3));
        dot.setBrush(Qt::white);
        dot.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    }
    // Far outside any view, so the first visible dot is never taken for a near duplicate.
    QPointF previous(-1e9, -1e9);
    for (qsizetype i = 0; i < m_trackWorld.size(); ++i) {
        const QPointF at = frame.fromWorld0(m_trackWorld.at(i));
        if (!visible.contains(at) || (at - previous).manhattanLength() < 1.0)
            continue;
        previous = at;
        p.drawPixmap(at - QPointF(8, 8), m_dot);
    }
    // Drawn apart from the stamps and over them, so the selected point shows even if the loop
    // above skipped it.
    if (m_selected && *m_selected < m_trackWorld.size()) {
        p.setPen(QPen(QColor::fromRgba(trackBlue), 3));
        p.setBrush(QColor::fromRgba(selectedOrange));
        p.drawEllipse(frame.fromWorld0(m_trackWorld.at(*m_selected)), 5.5, 5.5);
    }
    if (m_me) {
        const QPointF at = frame.toScreen(*m_me);
        const QRectF dot(at.x() - 11, at.y() - 11, 22, 22);
        softShadow(p, dot, 11, true);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor::fromRgba(ownBlue));
        // The inset is half the pen's width, so the white ring ends at the 11 pixel radius that
        // the tooltip check in event also uses.
        p.drawEllipse(dot.adjusted(1.5, 1.5, -1.5, -1.5));
    }
    // Pins come last and cover everything else; where two overlap, the later in the list is on
    // top.
    for (const MapPin &pin : std::as_const(m_pins))
        if (pin.location)
            paintPin(p, frame.toScreen({ pin.location->lat, pin.location->lon }), pinLabel(pin.device),
                pin.device.platform);
}

// Keeps the place under screenPoint where it is: that place is projected at the new zoom and the
// centre is set back by the same screen offset. For a point 100 pixels right of a centre at world
// x = 500, one level in puts the place at 1200 and the centre at 1100. The zoom is clamped first,
// since a centre worked out for a zoom that setCamera then cuts would make the map slide.
void LocationMap::zoomAround(const QPointF &screenPoint, double zoom)
{
    zoom = std::clamp(zoom, double(tiles::minZoom), double(tiles::maxZoom));
    const QPointF offset = screenPoint - QPointF(width() / 2.0, height() / 2.0);
    const QPointF centerWorld = tiles::project(m_camera.center, m_camera.zoom);
    const LatLon anchor = tiles::unproject(centerWorld + offset, m_camera.zoom);
    const QPointF anchorWorld = tiles::project(anchor, zoom);
    moveTo(tiles::unproject(anchorWorld - offset, zoom), zoom);
}

void LocationMap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position();
    m_pressCamera = m_camera;
    m_dragging = false;
    if (m_interactive)
        setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void LocationMap::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return QWidget::mouseMoveEvent(event);
    const QPointF delta = event->position() - *m_pressAt;
    // Up to 3 pixels of jitter still count as a click. Once passed, the drag stays a drag even if
    // the pointer returns to where it started.
    if (!m_dragging && delta.manhattanLength() < 3)
        return;
    m_dragging = true;
    if (!m_interactive)
        return; // a drag over a still map is not a tap either
    // Worked out from the camera at the press and the whole distance since, so rounding does not
    // pile up over many moves. The centre moves against the pointer, which keeps the grabbed place
    // under it.
    const QPointF world = tiles::project(m_pressCamera.center, m_pressCamera.zoom) - delta;
    moveTo(tiles::unproject(world, m_pressCamera.zoom), m_pressCamera.zoom);
}

void LocationMap::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return QWidget::mouseReleaseEvent(event);
    const bool click = !m_dragging && (event->position() - *m_pressAt).manhattanLength() < 3;
    m_pressAt.reset();
    m_dragging = false;
    if (m_interactive)
        setCursor(Qt::OpenHandCursor);
    // The release must also fall inside the map, and a movable map does not emit this at all.
    if (click && !m_interactive && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void LocationMap::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class treats a double click as a press, so on a still map the second click goes
    // through the usual press and release.
    if (!m_interactive)
        return QWidget::mouseDoubleClickEvent(event);
    // Rounds first so that each step lands on a whole level, where tiles are drawn unscaled: 14.4
    // goes to 15 and 14.6 to 16.
    zoomAround(event->position(), std::round(m_camera.zoom) + 1);
}

void LocationMap::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive) {
        event->ignore(); // the page around a still map scrolls on
        return;
    }
    const QPoint angle = event->angleDelta();
    if (angle.y() == 0)
        return;
    // One usual wheel notch is 120 units and zooms half a level; finer devices send smaller
    // amounts and zoom in proportion.
    zoomAround(event->position(), m_camera.zoom + angle.y() / 120.0 * 0.5);
    event->accept();
}

void LocationMap::keyPressEvent(QKeyEvent *event)
{
    if (!m_interactive)
        return QWidget::keyPressEvent(event);
    const QPointF center(width() / 2.0, height() / 2.0);
    // The offset is added to the centre, so the view moves in the arrow's direction, opposite to a
    // drag.
    auto pan = [&](double dx, double dy) {
        const QPointF world = tiles::project(m_camera.center, m_camera.zoom) + QPointF(dx, dy);
        moveTo(tiles::unproject(world, m_camera.zoom), m_camera.zoom);
    };
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAround(center, std::round(m_camera.zoom) + 1);
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        zoomAround(center, std::round(m_camera.zoom) - 1);
        break;
    case Qt::Key_Left:
        pan(-panStep, 0);
        break;
    case Qt::Key_Right:
        pan(panStep, 0);
        break;
    case Qt::Key_Up:
        pan(0, -panStep);
        break;
    case Qt::Key_Down:
        pan(0, panStep);
        break;
    default:
        // Unhandled keys go to the base class, so they can still reach the parent widgets.
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

bool LocationMap::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && m_interactive) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a relative change in scale and zoom is its base 2 logarithm: a
            // value of 0.1 adds log2(1.1), about 0.14 of a level.
            zoomAround(gesture->position(), m_camera.zoom + std::log2(1 + gesture->value()));
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip && m_me) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (QLineF(help->pos(), toScreen(*m_me)).length() <= 11) {
            QToolTip::showText(help->globalPos(), lk(QStringLiteral("me")), this);
            return true;
        }
        // Away from the dot, a tip still showing from before is taken down.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace hvt
