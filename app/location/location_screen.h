#pragma once

// A device's location page: a large movable map with the latest position, a
// chosen day's track of the last seven days and, on request, the computer's
// own position, beside a panel with the position's details, its actions and
// the day's stops. It follows the store live: a new position moves the map to
// it and refreshes today's track.

#include "location/tile_math.h"

#include "device.h"
#include "net/device_location.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace hvt {

class AppBar;
class FamilyStore;
class HoldStill;
class IconButton;
class Label;
class LocationMap;
class Locator;

class LocationScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int days = 7;
    static constexpr int panelWidth = 380;

    LocationScreen(FamilyStore &store, const Device &device, QWidget *parent = nullptr);
    ~LocationScreen() override;

    // The store's copy of the device, or the one the page was opened with.
    Device device() const;
    int day() const { return m_day; }
    const std::optional<QList<DeviceLocation>> &track() const { return m_track; }
    std::optional<int> selected() const { return m_selected; }
    bool hasError() const { return bool(m_error); }
    std::optional<LatLon> me() const { return m_me; }
    bool finding() const { return m_finding; }
    LocationMap *map() const { return m_map; }
    Locator *locator() const { return m_locator; }

    // Chip `day` (0 today … 6): shows that day and loads it.
    void chooseDay(int day);
    // The stop at `index` of the track: orange on the map, the target of sharing.
    void selectStop(int index);
    // Loads the chosen day; a quiet load keeps the list and the camera.
    QCoro::Task<void> loadDay(bool quiet = false);
    QCoro::Task<void> findMe();
    void fitAll();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void onStore();
    void refresh();
    void placeBody();
    void refreshStatus();
    void refreshButtons();
    void refreshList();
    void refreshMapButtons();
    void settings();
    LocationRef latest() const;
    QWidget *buildMapArea();
    QWidget *buildPanel();
    QWidget *buildOff();

    FamilyStore &m_store;
    Device m_device;
    Locator *m_locator;

    int m_day = 0;
    std::optional<QList<DeviceLocation>> m_track;
    std::optional<int> m_selected;
    std::exception_ptr m_error;
    std::optional<LatLon> m_me;
    bool m_finding = false;
    LocationRef m_lastLatest;
    quint64 m_loadSerial = 0;

    AppBar *m_appBar = nullptr;
    IconButton *m_settingsButton = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_off = nullptr;
    QPushButton *m_turnOn = nullptr;
    QWidget *m_mapArea = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_panel = nullptr;
    LocationMap *m_map = nullptr;
    QAbstractButton *m_centre = nullptr;
    QAbstractButton *m_meButton = nullptr;
    Label *m_name = nullptr;
    QWidget *m_status = nullptr;
    QVBoxLayout *m_statusLayout = nullptr;
    QWidget *m_buttons = nullptr;
    QList<QAbstractButton *> m_chips;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    HoldStill *m_hold = nullptr;
};

} // namespace hvt
