#pragma once

// The application's one map: raster tiles from the current tile source, a
// day's track with its points, each device's latest position as a pin with its
// accuracy circle, and the computer's own position. Still on the dashboard
// card (a click opens the location page), movable on the page: drag to pan,
// the wheel, a pinch, a double click or + and - to zoom, arrow keys to pan.
// It draws what it is given; its owner moves the camera.

#include "location/tile_math.h"

#include "device.h"
#include "net/device_location.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

namespace hvt {

class FamilyStore;

struct MapPin {
    Device device;
    LocationRef location;
};

class LocationMap : public QWidget {
    Q_OBJECT
public:
    static constexpr double accuracyCircleLimit = 3000; // metres; a vaguer position gets no circle
    static constexpr double fitMargin = 48;
    static constexpr double fitMaxZoom = 17;

    explicit LocationMap(FamilyStore &store, QWidget *parent = nullptr);
    ~LocationMap() override;

    void setPins(QList<MapPin> pins);
    // A thinned day, oldest first.
    void setTrack(QList<DeviceLocation> track);
    // The track point drawn in orange (an index into the track).
    void setSelected(std::optional<int> index);
    void setMe(std::optional<LatLon> me);
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }
    // Rounds the top corners (a map at the top of a card).
    void setTopCornerRadius(qreal radius);

    // Everything in view: the pins, the track and the own position fitted with
    // 48 pixels of margin up to zoom 17; a single point at zoom 16.
    void showEverything();
    void moveTo(const LatLon &center, double zoom);
    // Fits the points as soon as the map has a size (at once when it has one).
    void fitTo(const QList<LatLon> &points, double margin, double maxZoom);
    tiles::Camera camera() const { return m_camera; }

    // The tile layer: its template and key (template "#" retry).
    QString tileTemplate() const { return m_template; }
    QString layerKey() const { return m_layerKey; }
    // The attribution's entries as shown.
    QStringList credits() const;
    // The screen point of a position with the current camera.
    QPointF toScreen(const LatLon &position) const;

    QSize sizeHint() const override { return { 480, 320 }; }
    QSize minimumSizeHint() const override { return { 120, 120 }; }

Q_SIGNALS:
    // A click on a still map.
    void tapped();
    void cameraChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Fit {
        QList<LatLon> points;
        double margin;
        double maxZoom;
    };
    struct Frame; // the camera's geometry for one paint

    void syncLayer();
    void setCamera(tiles::Camera camera);
    void zoomAround(const QPointF &screenPoint, double zoom);
    void paintTiles(QPainter &p, const Frame &frame);
    void paintTrack(QPainter &p, const Frame &frame);
    void paintCircles(QPainter &p, const Frame &frame);
    void paintMarkers(QPainter &p, const Frame &frame);
    void requestTile(const QString &url);
    void tileLoaded(const QString &url, const QString &layerKey, bool ok);
    void placeAttribution();
    void updateAttribution();

    FamilyStore &m_store;
    QList<MapPin> m_pins;
    QList<DeviceLocation> m_track;
    QList<QPointF> m_trackWorld; // at zoom 0, so a paint only scales
    std::optional<int> m_selected;
    QPixmap m_dot; // a track point, drawn once
    std::optional<LatLon> m_me;
    bool m_interactive = true;
    qreal m_topRadius = 0;
    tiles::Camera m_camera;
    std::optional<Fit> m_pendingFit;
    bool m_sized = false;

    QString m_template;
    QString m_layerKey;
    QSet<QString> m_failed; // tiles of this layer that failed
    QHash<QString, quint64> m_loads; // tiles of this layer on their way
    QSet<QString> m_wanted; // the tiles the last paint needed

    std::optional<QPointF> m_pressAt;
    tiles::Camera m_pressCamera;
    bool m_dragging = false;

    class Attribution;
    Attribution *m_attribution;
};

} // namespace hvt
