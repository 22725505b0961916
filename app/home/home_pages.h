#pragma once

// The pages of other features the home screen, its menu and its tabs open,
// handed down from the window through the session. Each is made once by the
// application and outlives every home screen; one that is missing leaves its
// tab, menu entry, button or banner out, so the parent never meets a page
// that does nothing.

namespace hvt {

class CallPages;
class DashboardPages;
class GroupPages;
class HelpPages;
class MemberPages;
class ReportPages;
class RulePages;
class SessionPages;

struct HomePages {
    const DashboardPages *dashboard = nullptr; // the overview tab
    const ReportPages *reports = nullptr; // the report and screenshots tabs
    const RulePages *rules = nullptr; // the requests tab, the menu's uninstall code
    const MemberPages *members = nullptr; // adding devices, joining, co-managers, invitations
    const GroupPages *groups = nullptr; // the groups button, group chat, group rings
    const SessionPages *sessions = nullptr; // chat from a message, the remote-control history
    const HelpPages *help = nullptr; // the help entry, shown once
    const CallPages *calls = nullptr; // the children's incoming calls
};

} // namespace hvt
