#pragma once

// What is open on a child computer or Android device right now, with close and
// block; redrawn in place from each new status of the device.

#include "device.h"

#include <QWidget>

namespace hvt {

class FamilyStore;

class RunningApps : public QWidget {
    Q_OBJECT
public:
    RunningApps(FamilyStore &store, const Device &device, bool online, QWidget *parent = nullptr);

    void setDevice(const Device &device, bool online);

private:
    FamilyStore &m_store;
    Device m_device;
    bool m_online = false;
};

} // namespace hvt
