#include "rules/rules_pages.h"

#include "rules/pc_password.h"
#include "rules/quick_block.h"
#include "rules/requests_tab.h"
#include "rules/schedules.h"
#include "rules/time_limit.h"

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
}

} // namespace hvt
