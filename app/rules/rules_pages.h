#pragma once

namespace hvt {

// Registers the rule screens with FeaturePages (the dashboard's tiles, the
// header card's quick block).
void registerRulesPages();

} // namespace hvt
