#pragma once

// The overview tab of one device: a scrolling column of cards drawn from the
// device as the family store holds it. The home screen, which knows it only
// as a DeviceView made by DashboardPages (dashboard_pages.h), hands it each new copy of
// the device; the cards update in place, so a live status keeps the scroll
// position, focus, open sheets and half-typed text. It follows the store for
// the rest, and sleeps through the changes of other children's devices.

#include "dashboard/dashboard_model.h"
#include "dashboard/dashboard_pages.h"
#include "pages/device_view.h"

#include "device.h"

#include <functional>
#include <map>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace hvt {

class ChangeCoalescer;
class FamilyStore;
class StoreChanges;
class Timer;

class Dashboard : public DeviceView {
    Q_OBJECT
public:
    // Opens the pages of `links`; each one missing leaves its cards, tiles and
    // buttons out.
    Dashboard(FamilyStore &store, const Device &device, std::function<void()> onOpenRequests, DashboardLinks links = {},
        QWidget *parent = nullptr);
    ~Dashboard() override;

    const Device &device() const { return m_device; }
    // Draws the device again (same id) as the store holds it now.
    void setDevice(const Device &device) override;

    // The cards shown, top to bottom, and the widget of one of them.
    QList<DashCard> cards() const { return m_order; }
    QWidget *card(DashCard kind) const;
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Part {
        QWidget *widget = nullptr;
        std::function<void(const Device &, const Instant &)> update;
    };

    void refresh();
    void followStore(const StoreChanges &changes);
    bool concerns(const StoreChanges &changes, const std::optional<Device> &current) const;
    Part makePart(DashCard kind);
    void place(const QList<DashCard> &order);
    void dropAll();

    FamilyStore &m_store;
    DashboardLinks m_links;
    Device m_device;
    std::function<void()> m_onOpenRequests;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_layout;
    std::map<DashCard, Part> m_parts;
    QList<DashCard> m_order;
    ChangeCoalescer *m_coalescer;
    std::unique_ptr<Timer> m_tick;
};

} // namespace hvt
