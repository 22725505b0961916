#include "rules/rule_pages.h"

#include "rules/app_filter_screen.h"
#include "rules/ios_call.h"
#include "rules/ios_controls.h"
#include "rules/pc_password.h"
#include "rules/quick_block.h"
#include "rules/requests_tab.h"
#include "rules/schedules.h"
#include "rules/time_limit.h"
#include "rules/web_filter_screen.h"

#include "kit/navigator.h"

namespace hvt {

namespace {

// A rule page closes, saying why, when its device leaves the family while it
// is open: its save could only fail.
QWidget *aboutDevice(QWidget *page, const Device &device)
{
    setRouteSubject(page, device.id);
    return page;
}

class RuleScreens final : public RulePages {
public:
    explicit RuleScreens(const SessionPages *sessions)
        : m_sessions(sessions)
    {
    }

    QWidget *timeLimit(FamilyStore &store, const Device &device) const override
    {
        return aboutDevice(new TimeLimitScreen(store, device), device);
    }
    QWidget *webFilter(FamilyStore &store, const Device &device) const override
    {
        return aboutDevice(new WebFilterScreen(store, device), device);
    }
    QWidget *appFilter(FamilyStore &store, const Device &device) const override
    {
        if (device.platform == DevicePlatform::ios)
            return aboutDevice(new IosControlsScreen(store, device.id), device);
        return aboutDevice(new AppFilterScreen(store, device), device);
    }
    QWidget *iosControls(FamilyStore &store, const Device &device) const override
    {
        return aboutDevice(new IosControlsScreen(store, device.id), device);
    }
    QWidget *schedules(FamilyStore &store, const Device &device) const override
    {
        return aboutDevice(new SchedulesScreen(store, device), device);
    }
    QWidget *pcPassword(FamilyStore &store, const Device &device) const override
    {
        return aboutDevice(new PcPasswordScreen(store, device), device);
    }
    QWidget *iosUsageCard(FamilyStore &store, const Device &device) const override
    {
        return new IosUsageCard(store, device.id);
    }
    QCoro::Task<void> quickBlock(QWidget *context, FamilyStore &store, Device device) const override
    {
        return showQuickBlock(context, store, std::move(device));
    }
    QCoro::Task<void> iosCall(QWidget *context, FamilyStore &store, Device device) const override
    {
        return showIosCall(context, m_sessions, store, std::move(device));
    }
    QCoro::Task<void> appCall(QWidget *context, FamilyStore &store, Device device) const override
    {
        return showAppCall(context, m_sessions, store, std::move(device));
    }
    QWidget *requestsTab(FamilyStore &store) const override { return new RequestsTab(store); }

private:
    const SessionPages *m_sessions;
};

} // namespace

std::unique_ptr<RulePages> makeRulePages(const SessionPages *sessions)
{
    return std::make_unique<RuleScreens>(sessions);
}

} // namespace hvt
