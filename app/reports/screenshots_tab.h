#pragma once

// The screenshots tab of one device: a day of the last week, its shots by
// hour, newest first, with hour chips that follow the scrolling and the
// length of an unusual gap before a shot. New shots of today appear while the
// tab is open; a tap opens the full-window viewer.

#include "device.h"
#include "kit/latest_load.h"
#include "net/event_stream.h"
#include "net/family_records.h"
#include "reports/shots_model.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDate>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace hvt {

class Chip;
class DayStrip;
class FamilyStore;
class ShotImages;

// The day's shots in hour groups on one painted canvas: pinned 44-px headers,
// a grid of tiles that load their thumbnails only when near the screen.
class GalleryCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    GalleryCanvas(ShotImages &images, QWidget *parent = nullptr);

    void setShots(QList<ScreenshotRef> sorted, QList<reports::ShotGroup> groups, int interval);
    const QList<reports::ShotGroup> &groups() const { return m_groups; }
    reports::GalleryGeometry geometry() const { return reports::GalleryGeometry(viewport()->width()); }
    // Scrolls to group i in 350 ms.
    void scrollToGroup(qsizetype index);
    // The tile of shot i in viewport coordinates (may lie off screen).
    QRectF tileRect(qsizetype shot) const;
    // Tiles on screen, and how many of them show their picture.
    int visibleTiles() const { return m_visible; }
    int paintedTiles() const { return m_painted; }

Q_SIGNALS:
    void opened(qsizetype index);
    void currentGroupChanged(qsizetype index);
    void painted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateRange();
    qsizetype shotAt(const QPointF &pos) const;
    void paintHeader(QPainter &p, const reports::ShotGroup &group, qreal y) const;
    void paintTile(QPainter &p, qsizetype shot, const QRectF &tile);

    ShotImages &m_images;
    QList<ScreenshotRef> m_sorted;
    QList<reports::ShotGroup> m_groups;
    int m_interval = 0;
    qsizetype m_current = 0;
    int m_visible = 0;
    int m_painted = 0;
    QVariantAnimation *m_scrollAnim;
};

class HourGallery : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const QList<ScreenshotRef> &sorted, qsizetype index)>;

    HourGallery(ShotImages &images, QList<ScreenshotRef> shots, int interval, Open onOpen, QWidget *parent = nullptr);

    // A reload's list: regrouped, the scroll position kept.
    void setShots(QList<ScreenshotRef> shots);
    const QList<ScreenshotRef> &sorted() const { return m_sorted; }
    const QList<reports::ShotGroup> &groups() const { return m_groups; }
    qsizetype current() const { return m_current; }
    QList<Chip *> chips() const { return m_chips; }
    GalleryCanvas *canvas() const { return m_canvas; }
    void jump(qsizetype group);

private:
    void rebuildChips();
    void setCurrent(qsizetype index);

    QList<ScreenshotRef> m_sorted;
    QList<reports::ShotGroup> m_groups;
    int m_interval;
    Open m_onOpen;
    qsizetype m_current = 0;
    QScrollArea *m_chipArea;
    QList<Chip *> m_chips;
    GalleryCanvas *m_canvas;
};

class ScreenshotsTab : public QWidget {
    Q_OBJECT
public:
    ScreenshotsTab(FamilyStore &store, const Device &device, QWidget *parent = nullptr);
    ~ScreenshotsTab() override;

    const QDate &day() const { return m_day; }
    void pick(const QDate &day);
    void setDevice(const Device &device);
    DayStrip *strip() const { return m_strip; }
    HourGallery *gallery() const { return m_gallery; }
    ShotImages &images() const { return *m_images; }
    bool isLoading() const { return m_loading; }
    int loads() const { return m_loads; }
    // Opens the viewer on shot `index` of the gallery's newest-first list.
    void openViewer(const QList<ScreenshotRef> &sorted, qsizetype index);

Q_SIGNALS:
    void drawn();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> loadDays();
    void onShot(const QString &deviceId);
    void onConnection();
    void draw();
    QWidget *listArea();

    FamilyStore &m_store;
    Device m_device;
    QDate m_day;
    std::shared_ptr<ShotImages> m_images; // shared with an open viewer
    bool m_offline; // as the store said at the last change of its connection
    LatestLoad m_latest;
    bool m_loading = false;
    int m_loads = 0;
    std::optional<QList<ScreenshotRef>> m_shots;
    std::optional<QString> m_error;
    QVBoxLayout *m_column;
    DayStrip *m_strip = nullptr;
    QWidget *m_body = nullptr;
    HourGallery *m_gallery = nullptr;
    QString m_galleryDay;
    bool m_off = false;
    Subscription m_shotEvents;
};

} // namespace hvt
