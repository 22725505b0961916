#pragma once

namespace hvt {

// Registers the report and screenshots tabs and the screenshot settings with
// FeaturePages.
void registerReportsPages();

} // namespace hvt
