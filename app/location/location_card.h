#pragma once

// The dashboard's location card: the device's last known position on a small
// still map with its age and details, and locate now, open map, share and copy
// link; a note when there is no position yet; a switched-off card (with "Turn
// on location" for a member who may edit) when location is off.

#include "device.h"
#include "net/device_location.h"

#include <QWidget>

class QPushButton;

namespace hvt {

class Card;
class FamilyStore;
class Label;
class LocationMap;
class Locator;
class IconView;

class LocationCard : public QWidget {
    Q_OBJECT
public:
    enum class Shows { off, none, position };

    LocationCard(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    Shows shows() const { return m_shows; }
    Locator *locator() const { return m_locator; }
    LocationMap *map() const { return m_map; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    Device current() const;
    LocationRef latest() const;
    QWidget *buildOff();
    QWidget *buildNone();
    QWidget *buildPosition(qreal cornerRadius);
    void turnOn();

    FamilyStore &m_store;
    Device m_device;
    Locator *m_locator;
    Shows m_shows = Shows::none;
    LocationRef m_shown;

    Card *m_card;
    QWidget *m_off;
    QWidget *m_none;
    QWidget *m_position;
    QPushButton *m_turnOn = nullptr;
    Label *m_noneText = nullptr;
    LocationMap *m_map = nullptr;
    Label *m_updated = nullptr;
    Label *m_detail = nullptr;
};

} // namespace hvt
