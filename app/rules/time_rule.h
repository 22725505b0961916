#pragma once

// The usage rule of one app, site or app group: a daily maximum and the time
// windows in which it may be used; and the one-line texts of a rule, a window
// and a set of weekdays that the rule lists share.

#include "policy.h"

#include <QList>
#include <QString>

#include <optional>
#include <set>

namespace hvt {

struct TimeRule {
    std::optional<int> limitMin; // none: no daily maximum
    QList<AppWindow> windows; // empty: usable at any time of day

    bool operator==(const TimeRule &) const = default;
};

// "Every day", "Mon–Fri", "Mon–Wed, Fri, Sun": runs of three or more
// consecutive days joined by an en dash; empty for no day.
QString daysSummary(const std::set<int> &days);
// "Sat, Sun all day" or "Mon–Fri 19:00–20:30".
QString windowSummary(const AppWindow &window);
// "Limit 1 h/day · Sat, Sun all day"; empty for no limit and no window.
QString appRuleSummary(const std::optional<int> &limitMin, const QList<AppWindow> &windows);

// The page's ready-made windows: Mon–Fri 19:00–20:30, Sat and Sun 09:00–11:00
// and 15:00–17:00, and every day 18:00–20:00 ("Add time slot").
QList<AppWindow> presetWindows();

} // namespace hvt
