#pragma once

// What the home screen shows, decided without widgets: the tabs of a device,
// the children and their devices, who may rename, move or lock what, and the
// entries of the home menu. The screen draws from these; tests check them
// case by case.

#include "device.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hvt {

class AppUpdates;
class FamilyStore;
struct HomePages;

namespace home_tab {
inline constexpr int overview = 0;
inline constexpr int reports = 1;
inline constexpr int screenshots = 2;
inline constexpr int requests = 3;
} // namespace home_tab

// The tabs of a device: [0, 1, 2, 3], an iPhone has no screenshots tab.
QList<int> deviceTabs(const Device &device);
// deviceTabs without the tabs whose page is not built (the overview always stays).
QList<int> homeTabs(const Device &device, const HomePages &pages);
// The index of the selected tab in the list, 0 when it is not there.
int navPosition(const QList<int> &tabs, int selectedTab);
// The tab whose content shows: the selected one when the list has it, else the overview.
int shownTab(const QList<int> &tabs, int selectedTab);

// The distinct child names as the devices carry them (exact text), in order of first appearance.
QStringList homeChildren(const QList<Device> &devices);

// A child as the side bar and the child picker list it: the devices of one
// family that carry one child name. Children of different families never
// merge, even under the same name: each family's child is its own entry.
struct HomeChild {
    QString name; // exactly as the devices carry it
    std::optional<QString> familyId; // none: the user's own family
    QString sharedBy; // the sharing owner's label, for a child of a shared family
    QStringList deviceIds; // in the order of FamilyStore::devices
    bool shared() const { return familyId.has_value(); }
    bool operator==(const HomeChild &) const = default;
};
// In order of first appearance; one pass over the devices.
QList<HomeChild> homeChildGroups(const FamilyStore &store);
// The line under a shared family's child that says who shared it.
QString sharedByText(const HomeChild &child);

// Rename from the menu and the app-bar title: may manage devices and the device is the own family's.
bool canRename(const FamilyStore &store, const Device &device);
// The side bar's edit button of a child: one of its devices passes canRename.
bool canRenameChild(const FamilyStore &store, const QString &childName);
// Long press or right click on a side-bar device row.
bool canRenameFromSideBar(const FamilyStore &store, const Device &device);

// The family whose devices "lock all" of a child acts on (none: the user's own).
// The entry stands for the family of the child's first device and is offered
// when that family holds at least two of the child's devices and the member
// may lock each of them. A child whose name also appears in another family is
// never locked there.
struct LockAllTarget {
    std::optional<QString> familyId;
    QList<Device> devices;
};
std::optional<LockAllTarget> lockAllTarget(const FamilyStore &store, const QString &childName);
// The picker entry's value and back.
QString lockAllValue(const QString &childName);
std::optional<QString> lockAllChild(const QString &value);

// The children a device can move to: names of the own family's devices (and
// devices without a family), trimmed, not empty, not the device's own child in
// any letter case; each once; sorted by code unit.
QStringList moveCandidates(const FamilyStore &store, const Device &device);

// The application's own update as the menu needs it.
struct MenuUpdateState {
    bool available = false; // an update of the application itself
    bool versionKnown = false; // AppUpdates::display() is not empty
    static MenuUpdateState of(const AppUpdates &updates);
};

// Every entry of the home menu for the member, the device and the update
// state, in order; "divider" follows "logout".
QStringList homeMenuEntries(
    const FamilyStore &store, const std::optional<Device> &device, const MenuUpdateState &updates);
// Without the entries whose page is not built.
QStringList availableMenuEntries(const QStringList &entries, const HomePages &pages);

inline const QString menuDivider = QStringLiteral("divider");

} // namespace hvt
