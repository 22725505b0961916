#include "window/app_pages.h"

#include "call/call_pages.h"
#include "dashboard/dashboard_pages.h"
#include "groups/group_pages.h"
#include "help/help_pages.h"
#include "location/location_pages.h"
#include "members/member_pages.h"
#include "pages/session_pages.h"
#include "reports/report_pages.h"
#include "rules/rule_pages.h"
#include "tv/tv_pages.h"

namespace hvt {

AppPages::AppPages()
    : m_sessions(makeSessionPages())
    , m_rules(makeRulePages(m_sessions.get()))
    , m_location(makeLocationPages())
    , m_tv(makeTvPages(m_rules.get()))
    , m_reports(makeReportPages())
    , m_members(makeMemberPages(m_tv.get()))
    , m_groups(makeGroupPages())
    , m_help(makeHelpPages())
    , m_calls(makeCallPages())
    , m_dashboard(makeDashboardPages({ .rules = m_rules.get(),
          .sessions = m_sessions.get(),
          .location = m_location.get(),
          .tv = m_tv.get(),
          .reports = m_reports.get(),
          .members = m_members.get() }))
{
}

AppPages::~AppPages() = default;

HomePages AppPages::home() const
{
    return { .dashboard = m_dashboard.get(),
        .reports = m_reports.get(),
        .rules = m_rules.get(),
        .members = m_members.get(),
        .groups = m_groups.get(),
        .sessions = m_sessions.get(),
        .help = m_help.get(),
        .calls = m_calls.get() };
}

} // namespace hvt
