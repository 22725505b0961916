#pragma once

// What the device dashboard shows, decided by pure functions of the store's
// answers, the device and one `now` per drawing: which cards appear and in what
// order, the rule tiles with their texts and switches, the tile grid's columns,
// the child-device language table and the most-used list. The widgets only
// draw these values, so the decisions are tested without widgets.

#include "device.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace hvt {

class FamilyStore;
struct DashboardLinks;

// The cards of the dashboard, in their top-to-bottom order.
enum class DashCard {
    tvDashboard, // a smart TV shows this alone
    iosProtectionChip,
    protectionChip,
    alerts, // one card per alert that is not about protection
    sharedNote,
    viewOnlyNote,
    hero,
    iosLimits,
    iosUsage,
    childUpdate,
    missingPerms,
    addDevice,
    childRow,
    location,
    runningApps,
    quickModes,
    rules,
    mostUsed,
};

// Every card whose condition holds for the member and the device at `now`.
QList<DashCard> dashboardCards(const FamilyStore &store, const Device &device, const Instant &now);
// The cards that can be drawn: a card made by a feature whose pages the
// dashboard was not given (TV dashboard, iOS usage, add device, location) is left out.
QList<DashCard> drawableCards(const QList<DashCard> &cards, const DashboardLinks &links);

// The devices of the device's child in the device's own family, store order:
// a same-named child of another family is someone else.
QList<Device> childDevices(const FamilyStore &store, const Device &device);
// The family lockChild acts on for this device: none for the user's own family.
std::optional<QString> lockFamilyOf(const FamilyStore &store, const Device &device);
// Whether every one of the devices has lockedNow set (the child row's "Unlock all").
bool allLocked(const QList<Device> &devices);

// ---- rule tiles --------------------------------------------------------------

enum class RuleTileKind { screenTime, webFilter, gamesAndApps, downtime, screenshots, password, powerAlerts, language };

struct RuleTile {
    RuleTileKind kind = RuleTileKind::screenTime;
    QString title;
    QString summary;
    bool lit = false;
    bool hasSwitch = false;

    bool operator==(const RuleTile &) const = default;
};

QList<RuleTile> ruleTiles(const FamilyStore &store, const Device &device, const Instant &now);
bool screenshotsTileShown(const Device &device);
// "n blocked · m limited" (or "Off"), then " · Installs blocked" when installs are blocked.
QString appsSummary(const Policy &policy);
// The number of distinct apps with a daily limit or a time window.
int limitedAppCount(const Policy &policy);
QString powerNotifySummary(const Policy &policy);
// The policy after the games-and-apps switch: off also drops the install block.
Policy withAppsFilter(const Policy &policy, bool on);

// The grid of rule tiles: W / 230 columns (1 to 4), tiles 8 apart.
inline constexpr int ruleTileSpacing = 8;
// Up to one column per 230 px, fewer where a tile would cut the text it needs
// (`need`, the widest tile's width with its title on one line).
int ruleGridColumns(int width, int need = 0);
int ruleTileWidth(int width, int columns);

// ---- child-device language -------------------------------------------------------

// The language's name in its own script, or none for a code the table lacks.
std::optional<QString> childLanguageName(const QString &code);
// The text of the language tile: its name, else the code itself.
QString childLanguageLabel(const QString &code);
// The codes of the core texts, ordered by their names (code units).
QStringList childLanguageChoices();
// The policy with the child app's language set, or cleared for "".
Policy withChildLanguage(const Policy &policy, const QString &code);

// ---- most-used card --------------------------------------------------------------

// Today's top apps as (display name, minutes), in the map's order (UsageBars' entries).
QList<std::pair<QString, int>> mostUsedEntries(const Device &device);
// The display names of the blocked apps while the app filter is on.
std::set<QString> mostUsedBlockedNames(const Device &device);
// The first app id of today's top apps whose display name is `name`, else `name`.
QString mostUsedAppId(const Device &device, const QString &name);
bool appBlocked(const Policy &policy, const QString &appId);
// The record blockApp is given for an app of the most-used list. A catalogue id
// or an existing custom app must read as known: a raw id would make blockApp
// add a custom entry that shadows the catalogue's own.
RunningApp blockTarget(const Policy &policy, const QString &appId, const QString &name);

} // namespace hvt
