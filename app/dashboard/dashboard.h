#pragma once

// The overview tab of one device: a scrolling column of cards drawn from the
// device as the family store holds it. The home screen hands it each new copy
// of the device; the cards update in place, so a live status keeps the scroll
// position, focus, open sheets and half-typed text.

#include "device.h"

#include <QWidget>

#include <functional>

namespace hvt {

class FamilyStore;

class Dashboard : public QWidget {
    Q_OBJECT
public:
    Dashboard(
        FamilyStore &store, const Device &device, std::function<void()> onOpenRequests, QWidget *parent = nullptr);
    ~Dashboard() override;

    const Device &device() const { return m_device; }
    // Draws the device again (same id) as the store holds it now.
    void setDevice(const Device &device);

private:
    FamilyStore &m_store;
    Device m_device;
    std::function<void()> m_onOpenRequests;
};

} // namespace hvt
