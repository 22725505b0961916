#pragma once

// The pages one feature opens in another, made once for the application in
// the order they need each other and handed to the screens that open them.
// The program makes one at start (appMain); a test makes the same to open
// every page from where a parent opens it.

#include "home/home_pages.h"

#include <memory>

namespace hvt {

class CallPages;
class DashboardPages;
class GroupPages;
class HelpPages;
class LocationPages;
class MemberPages;
class ReportPages;
class RulePages;
class SessionPages;
class TvPages;

class AppPages {
public:
    AppPages();
    ~AppPages();
    AppPages(const AppPages &) = delete;
    AppPages &operator=(const AppPages &) = delete;

    // What the home screen opens; valid while this lives.
    HomePages home() const;

private:
    // In the order they are made: each may open those above it.
    std::unique_ptr<SessionPages> m_sessions;
    std::unique_ptr<RulePages> m_rules;
    std::unique_ptr<LocationPages> m_location;
    std::unique_ptr<TvPages> m_tv;
    std::unique_ptr<ReportPages> m_reports;
    std::unique_ptr<MemberPages> m_members;
    std::unique_ptr<GroupPages> m_groups;
    std::unique_ptr<HelpPages> m_help;
    std::unique_ptr<CallPages> m_calls;
    std::unique_ptr<DashboardPages> m_dashboard;
};

} // namespace hvt
