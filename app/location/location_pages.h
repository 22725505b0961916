#pragma once

// What the location feature shows in the device dashboard: the location card
// and the header card's find-phone flow. The application makes one
// (makeLocationPages) and hands it to the dashboard, which leaves both out
// without it.

#include "device.h"

#include <QCoroTask>

#include <memory>

class QWidget;

namespace hvt {

class FamilyStore;

class LocationPages {
public:
    virtual ~LocationPages() = default;

    virtual QWidget *card(FamilyStore &store, const Device &device) const = 0;
    // Rings the phone after asking; completes when the flow ends.
    virtual QCoro::Task<void> findPhone(QWidget *context, FamilyStore &store, Device device) const = 0;
};

std::unique_ptr<LocationPages> makeLocationPages();

// Names the application to the map's tile servers; called once at start-up.
void setUpLocation();

} // namespace hvt
