/*
 * Builds the rule screens behind the RulePages interface, so that callers need none of the
 * concrete screen classes. Most full pages go through rulePage(), which hands a title function and
 * a maker function to whenRulesRead() and ties the resulting page to the device's id. The usage
 * card and the requests tab are constructed directly, and the three task methods forward to
 * functions that run their own dialogue. The one piece of state is the session pages pointer,
 * passed on to the two call flows.
 */
#include "rules/rule_pages.h"

#include "rules/app_filter_screen.h"
#include "rules/ios_call.h"
#include "rules/ios_controls.h"
#include "rules/pc_password.h"
#include "rules/quick_block.h"
#include "rules/requests_tab.h"
#include "rules/rules_gate.h"
#include "rules/schedules.h"
#include "rules/time_limit.h"
#include "rules/web_filter_screen.h"

#include "kit/navigator.h"
#include "l10n/catalogue.h"

namespace hvt {

namespace {

// A rule page is made on rules the store has read: until then it waits for
// them. It closes, saying why, when its device leaves the family while it is
// open: its save could only fail.
QWidget *rulePage(FamilyStore &store, const Device &device, std::function<QString()> title, RulesGate::Make make)
{
    // The title travels as a function, so its text is looked up when it is asked for and not fixed
    // here. The maker is given its own store and device arguments and so needs no captures.
    QWidget *page = whenRulesRead(store, device, std::move(title), std::move(make));
    // Ties the page to the device's id, which is what lets it be closed when that device leaves.
    setRouteSubject(page, device.id);
    return page;
}

// Holds no store or device: both arrive with each call. The methods can therefore be const, and
// one instance serves every device.
class RuleScreens final : public RulePages {
public:
    explicit RuleScreens(const SessionPages *sessions)
        : m_sessions(sessions)
    {
    }

    QWidget *timeLimit(FamilyStore &store, const Device &device) const override
    {
        return rulePage(
            store, device, [] { return l10n::texts().thoiGianDungMay(); },
            [](FamilyStore &s, const Device &d) { return new TimeLimitScreen(s, d); });
    }
    QWidget *webFilter(FamilyStore &store, const Device &device) const override
    {
        return rulePage(
            store, device, [] { return l10n::texts().locWeb2(); },
            [](FamilyStore &s, const Device &d) { return new WebFilterScreen(s, d); });
    }
    QWidget *appFilter(FamilyStore &store, const Device &device) const override
    {
        // An iOS device gets the iOS controls in place of the app filter, under the same title, so
        // callers need not check the platform first.
        if (device.platform == DevicePlatform::ios)
            return iosControls(store, device);
        return rulePage(
            store, device, [] { return l10n::texts().locGameVaUngDung(); },
            [](FamilyStore &s, const Device &d) { return new AppFilterScreen(s, d); });
    }
    QWidget *iosControls(FamilyStore &store, const Device &device) const override
    {
        // This screen takes the device's id and not the whole Device, unlike the other pages made
        // through rulePage().
        return rulePage(
            store, device, [] { return l10n::texts().locGameVaUngDung(); },
            [](FamilyStore &s, const Device &d) { return new IosControlsScreen(s, d.id); });
    }
    QWidget *schedules(FamilyStore &store, const Device &device) const override
    {
        return rulePage(
            store, device, [] { return l10n::texts().lich(); },
            [](FamilyStore &s, const Device &d) { return new SchedulesScreen(s, d); });
    }
    QWidget *pcPassword(FamilyStore &store, const Device &device) const override
    {
        // Worked out now and captured by value, because the title function may run after this call
        // has returned, when the device reference may no longer be valid.
        const bool computer = isDesktop(device.platform);
        return rulePage(
            store, device,
            [computer] { return computer ? l10n::texts().matKhauTrenMayTinh() : l10n::texts().matKhauTrenThietBi(); },
            [](FamilyStore &s, const Device &d) { return new PcPasswordScreen(s, d); });
    }
    QWidget *iosUsageCard(FamilyStore &store, const Device &device) const override
    {
        return new IosUsageCard(store, device.id);
    }
    // The device is taken by value and moved on, so the task keeps no reference to the caller's
    // own object. The store is still passed by reference and must outlast the task.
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
    // Not owned: whoever calls makeRulePages() must keep the object alive for as long as these
    // pages are used.
    const SessionPages *m_sessions;
};

} // namespace

std::unique_ptr<RulePages> makeRulePages(const SessionPages *sessions)
{
    return std::make_unique<RuleScreens>(sessions);
}

} // namespace hvt
