#pragma once

// Tells the parent that a device runs an old child app and, where the device
// can update itself, asks it to and follows the update to its end.

#include "device.h"

#include <QWidget>

namespace hvt {

class AppUpdates;
class FamilyStore;

class ChildUpdateCard : public QWidget {
    Q_OBJECT
public:
    // `updates`: the application's AppUpdates when none.
    ChildUpdateCard(FamilyStore &store, const Device &device, AppUpdates *updates = nullptr, QWidget *parent = nullptr);

    void setDevice(const Device &device);

private:
    FamilyStore &m_store;
    Device m_device;
    AppUpdates *m_updates;
};

} // namespace hvt
