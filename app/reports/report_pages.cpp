/*
 * Implements the ReportPages interface, so callers can open the report and screenshot pages
 * without including their concrete classes. The object keeps no state: each call builds a new
 * widget from the store and device given, passes it no parent, and leaves its placement to the
 * caller.
 */
#include "reports/report_pages.h"

#include "reports/report_tab.h"
#include "reports/screenshots_tab.h"
#include "reports/shot_settings.h"

#include "kit/navigator.h"

namespace hvt {

namespace {

class ReportScreens final : public ReportPages {
public:
    QWidget *reportTab(FamilyStore &store, const Device &device) const override { return new ReportTab(store, device); }
    QWidget *screenshotsTab(FamilyStore &store, const Device &device) const override
    {
        return new ScreenshotsTab(store, device);
    }
    QWidget *screenshotSettings(FamilyStore &store, const Device &device) const override
    {
        // Closes, saying why, when the device leaves the family while it is open.
        auto *page = new ScreenshotSettingsScreen(store, device);
        setRouteSubject(page, device.id);
        return page;
    }
};

} // namespace

std::unique_ptr<ReportPages> makeReportPages()
{
    return std::make_unique<ReportScreens>();
}

} // namespace hvt
