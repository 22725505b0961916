#pragma once

// The activity-report pages other features open: the home screen's report and
// screenshots tabs of a device, and the dashboard's screenshot settings. The
// application makes one (makeReportPages) and hands it down by constructor; a
// screen given none leaves those tabs and the settings tile out.

#include "device.h"

#include <memory>

class QWidget;

namespace hvt {

class FamilyStore;

class ReportPages {
public:
    virtual ~ReportPages() = default;

    virtual QWidget *reportTab(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *screenshotsTab(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *screenshotSettings(FamilyStore &store, const Device &device) const = 0;
};

std::unique_ptr<ReportPages> makeReportPages();

} // namespace hvt
