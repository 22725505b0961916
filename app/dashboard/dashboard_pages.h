#pragma once

// The device dashboard as the home screen's overview tab opens it, and the
// pages of other features the dashboard opens in turn. The application makes
// one (makeDashboardPages) with those pages and hands it down by constructor;
// a home screen given none shows an empty overview.

#include "device.h"

#include <functional>
#include <memory>

namespace hvt {

class DeviceView;
class FamilyStore;
class LocationPages;
class MemberPages;
class ReportPages;
class RulePages;
class SessionPages;
class TvPages;

// The pages the dashboard opens; each one it is not given leaves its cards,
// tiles and buttons out. They outlive every dashboard.
struct DashboardLinks {
    const RulePages *rules = nullptr; // rule tiles, quick block, call choices, iPhone usage
    const SessionPages *sessions = nullptr; // the header card's live sessions and in-app call
    const LocationPages *location = nullptr; // the location card and find phone
    const TvPages *tv = nullptr; // a smart TV's overview
    const ReportPages *reports = nullptr; // the screenshot settings tile
    const MemberPages *members = nullptr; // the add-device card
};

class DashboardPages {
public:
    virtual ~DashboardPages() = default;

    // The overview of a device; it follows each newer copy of its device in
    // place, and `onOpenRequests` opens the requests tab.
    virtual DeviceView *overview(
        FamilyStore &store, const Device &device, std::function<void()> onOpenRequests) const = 0;
};

std::unique_ptr<DashboardPages> makeDashboardPages(DashboardLinks links);

} // namespace hvt
