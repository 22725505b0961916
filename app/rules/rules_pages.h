#pragma once

namespace hvt {

// Registers the rule screens the home screen opens with FeaturePages (the
// requests tab, the menu's uninstall code); the dashboard's reach it through
// RulePages (rule_pages.h).
void registerRulesPages();

} // namespace hvt
