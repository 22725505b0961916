#pragma once

// Shared by the tests of the dashboard's widgets: a device that reports now,
// the dashboard shown in a window, and its cards by kind.

#include "test_dashboard_support.h"

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/hero_card.h"

#include <QVBoxLayout>

namespace hvt::testing {

inline Device liveDevice(const QString &id, DevicePlatform platform, const Instant &now, const QString &child = "An")
{
    Device d = makeDevice(id, platform, child);
    d.status.lastSeen = now.addSecs(-60);
    d.status.connected = true;
    d.status.remainingMin = 40;
    d.policy.dailyLimitMin = 120;
    return d;
}

// The dashboard of device `id`, opening the pages of `links`.
inline Dashboard *showDashboardWith(
    DashWindow &w, DashHarness &h, const QString &id, const DashboardLinks &links, std::function<void()> onOpen = {})
{
    auto *layout = new QVBoxLayout(w.root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *dash = new Dashboard(*h.store, *h.current(id), std::move(onOpen), links);
    layout->addWidget(dash);
    settle();
    return dash;
}

inline Dashboard *showDashboard(DashWindow &w, DashHarness &h, const QString &id, std::function<void()> onOpen = {},
    const RulePages *rules = nullptr, const SessionPages *sessions = nullptr)
{
    return showDashboardWith(w, h, id, { .rules = rules, .sessions = sessions }, std::move(onOpen));
}

template <class T> T *bodyOf(Dashboard *dash, DashCard kind)
{
    auto *section = qobject_cast<DashSection *>(dash->card(kind));
    return section ? qobject_cast<T *>(section->body()) : nullptr;
}

inline Hero *heroOf(Dashboard *dash)
{
    return qobject_cast<Hero *>(dash->card(DashCard::hero));
}

} // namespace hvt::testing
