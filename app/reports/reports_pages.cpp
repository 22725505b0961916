#include "reports/reports_pages.h"

#include "reports/report_tab.h"
#include "reports/screenshots_tab.h"
#include "reports/shot_settings.h"

#include "pages/feature_pages.h"

namespace hvt {

void registerReportsPages()
{
    FeaturePages &pages = FeaturePages::instance();
    pages.reportTab
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new ReportTab(store, device); };
    pages.screenshotsTab
        = [](FamilyStore &store, const Device &device) -> QWidget * { return new ScreenshotsTab(store, device); };
    pages.screenshotSettings = [](FamilyStore &store, const Device &device) -> QWidget * {
        return new ScreenshotSettingsScreen(store, device);
    };
}

} // namespace hvt
