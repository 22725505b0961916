#pragma once

// The overview tab of one device: a scrolling column of cards drawn from the
// device as the family store holds it. The home screen, which knows it only
// as a DeviceView made by FeaturePages::dashboard, hands it each new copy of
// the device; the cards update in place, so a live status keeps the scroll
// position, focus, open sheets and half-typed text. It follows the store for
// the rest, and sleeps through the changes of other children's devices.

#include "dashboard/dashboard_model.h"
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
class RulePages;
class SessionPages;
class LocationPages;
class StoreChanges;
class Timer;

class Dashboard : public DeviceView {
    Q_OBJECT
public:
    // Without `rules` the rule tiles, quick block and call choices are left
    // out; without `sessions` the header card's chat, camera, remote control,
    // files and in-app call; without `location` the location card and find phone.
    Dashboard(FamilyStore &store, const Device &device, std::function<void()> onOpenRequests,
        const RulePages *rules = nullptr, const SessionPages *sessions = nullptr,
        const LocationPages *location = nullptr, QWidget *parent = nullptr);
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
    const RulePages *m_rules;
    const SessionPages *m_sessions;
    const LocationPages *m_location;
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

// Makes the dashboard the home screen's overview tab (FeaturePages::dashboard),
// opening the screens of `rules`, `sessions` and `location`, which outlive it;
// called once at start-up.
void registerDashboardPages(const RulePages *rules, const SessionPages *sessions, const LocationPages *location);

} // namespace hvt
