#include "rules/rules_pages.h"

#include "rules/app_filter_screen.h"
#include "rules/ios_call.h"
#include "rules/ios_controls.h"
#include "rules/pc_password.h"
#include "rules/quick_block.h"
#include "rules/requests_tab.h"
#include "rules/schedules.h"
#include "rules/time_limit.h"
#include "rules/web_filter_screen.h"

#include "pages/feature_pages.h"

namespace hvt {

void registerRulesPages()
{
    FeaturePages &pages = FeaturePages::instance();
    pages.quickBlock = [](QWidget *context, FamilyStore &store, Device device) {
        return showQuickBlock(context, store, std::move(device));
    };
    pages.timeLimit
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new TimeLimitScreen(store, device); };
    pages.pcPassword
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new PcPasswordScreen(store, device); };
    pages.schedules
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new SchedulesScreen(store, device); };
    pages.requestsTab = [](FamilyStore &store) -> QWidget * { return new RequestsTab(store); };
    pages.webFilter
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new WebFilterScreen(store, device); };
    // An iPhone's apps are ruled by its groups: its controls stand in for the app filter.
    pages.appFilter = [](FamilyStore &store, const Device &device) -> QWidget * {
        if (device.platform == DevicePlatform::ios)
            return new IosControlsScreen(store, device.id);
        return new AppFilterScreen(store, device);
    };
    pages.iosControls
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new IosControlsScreen(store, device.id); };
    pages.iosUsageCard
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new IosUsageCard(store, device.id); };
    pages.iosCall = [](QWidget *context, FamilyStore &store, Device device) {
        return showIosCall(context, store, std::move(device));
    };
    pages.appCall = [](QWidget *context, FamilyStore &store, Device device) {
        return showAppCall(context, store, std::move(device));
    };
}

} // namespace hvt
