/*
 * Decides what the home screen may offer, from the store, a device and the pages it was given:
 * tabs, children, menu entries, the devices of a lock-all and the names a device can move to.
 * Nothing is changed or remembered here; each call reads its arguments afresh, so a result
 * describes only that moment and has to be asked for again after the store changes. Tabs and menu
 * entries are both made in two steps, first by what the device and the member's rights allow, then
 * by which pages exist.
 */
#include "home/home_model.h"

#include "home/home_pages.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "updates/app_updates.h"

#include <QHash>

#include <algorithm>

namespace hvt {

namespace {

// Shares one space of values with the device ids in the child picker; the prefix is what tells the
// two apart, so writing and reading it must use this same constant.
const QString lockAllPrefix = QStringLiteral("lockall:");
const QString devicesPerm = QStringLiteral("devices");

bool isTv(const Device &device)
{
    return device.platform == DevicePlatform::samsungTv;
}

// The family a device belongs to as lockChild names it: none for the own family.
std::optional<QString> lockFamilyOf(const FamilyStore &store, const Device &device)
{
    return store.isShared(device) ? device.familyId : std::nullopt;
}

// The order of the tests is the order in the menu. With the right to manage, an own computer gets
// all six entries, an own TV only the two renames and "remove", and a shared computer only
// "uninstallCode".
void addDeviceEntries(QStringList &out, const FamilyStore &store, const Device &device)
{
    const bool manage = store.can(device, devicesPerm);
    const bool shared = store.isShared(device);
    if (manage && !shared && !isTv(device))
        out << QStringLiteral("linkCode");
    if (manage && !isTv(device))
        out << QStringLiteral("uninstallCode");
    if (canRename(store, device))
        out << QStringLiteral("renameChild") << QStringLiteral("renameDevice");
    if (manage && !shared && !isTv(device))
        out << QStringLiteral("move");
    if (manage && !shared)
        out << QStringLiteral("remove");
}

} // namespace

QList<int> deviceTabs(const Device &device)
{
    if (device.platform == DevicePlatform::ios)
        return { home_tab::overview, home_tab::reports, home_tab::requests };
    return { home_tab::overview, home_tab::reports, home_tab::screenshots, home_tab::requests };
}

// Reports and screenshots hang on the same page factory, so they come and go together where the
// platform has both. The overview needs none, so the list is never empty: an iOS device without
// rule pages keeps overview and reports.
QList<int> homeTabs(const Device &device, const HomePages &pages)
{
    QList<int> out;
    for (int tab : deviceTabs(device)) {
        const bool built = tab == home_tab::overview || (tab == home_tab::reports && pages.reports)
            || (tab == home_tab::screenshots && pages.reports) || (tab == home_tab::requests && pages.rules);
        if (built)
            out.append(tab);
    }
    return out;
}

// A tab's number is not its place in the bar: on iOS, where screenshots are left out, requests
// sits at position 2. A tab the device lacks marks position 0.
int navPosition(const QList<int> &tabs, int selectedTab)
{
    const auto index = tabs.indexOf(selectedTab);
    return index < 0 ? 0 : int(index);
}

// The fallback leaves the chosen tab itself alone, so it can show again once a device that has it
// is selected. It agrees with navPosition, since homeTabs puts the overview first.
int shownTab(const QList<int> &tabs, int selectedTab)
{
    return tabs.contains(selectedTab) ? selectedTab : home_tab::overview;
}

// Names keep the order of their first device and are compared exactly, so "An" and "an" are two
// children.
QStringList homeChildren(const QList<Device> &devices)
{
    QStringList out;
    for (const Device &device : devices)
        if (!out.contains(device.childName))
            out.append(device.childName);
    return out;
}

QList<HomeChild> homeChildGroups(const FamilyStore &store)
{
    QList<HomeChild> out;
    QHash<QString, qsizetype> index; // family and name, as one key
    for (const Device &device : store.devices()) {
        const std::optional<QString> family = lockFamilyOf(store, device);
        // The family is part of the key so that children of the same name in different families
        // stay apart: an own "An" becomes "o", a line break and "An", one of family f1 becomes
        // "s:f1", a line break and "An".
        const QString key = (family ? QStringLiteral("s:") + *family : QStringLiteral("o")) + u'\n' + device.childName;
        auto at = index.constFind(key);
        if (at == index.constEnd()) {
            // The hash keeps positions in the list, not pointers, because appending may move the
            // elements. The size is read before the append and so is the new group's index: the
            // third group gets 2.
            at = index.insert(key, out.size());
            out.append(
                HomeChild { device.childName, family, family ? device.sharedBy.value_or(QString()) : QString(), {} });
        }
        out[*at].deviceIds.append(device.id);
    }
    return out;
}

QString sharedByText(const HomeChild &child)
{
    return l10n::texts().mayDuocChiaSe(child.sharedBy.isEmpty() ? QStringLiteral("?") : child.sharedBy);
}

bool canRename(const FamilyStore &store, const Device &device)
{
    return store.can(device, devicesPerm) && !store.isShared(device);
}

bool canRenameChild(const FamilyStore &store, const QString &childName)
{
    const QList<Device> devices = store.devicesOf(childName);
    // One device that may be renamed is enough; a name without devices gives false.
    return std::any_of(devices.cbegin(), devices.cend(), [&](const Device &d) { return canRename(store, d); });
}

bool canRenameFromSideBar(const FamilyStore &store, const Device &device)
{
    return store.canEditDevice(device) && store.has(device, devicesPerm) && !store.isShared(device);
}

std::optional<LockAllTarget> lockAllTarget(const FamilyStore &store, const QString &childName)
{
    const QList<Device> devices = store.devicesOf(childName);
    if (devices.isEmpty())
        return std::nullopt;
    // The first device of that name settles the family, and namesakes in other families are left
    // out. With two own devices and one shared, an own one first gives a target of two; the shared
    // one first leaves a single device and so no target.
    LockAllTarget target { lockFamilyOf(store, devices.first()), {} };
    for (const Device &device : devices)
        if (lockFamilyOf(store, device) == target.familyId)
            target.devices.append(device);
    // A single device the member may not lock withdraws the whole offer, so a lock-all is never a
    // partial one.
    const bool allLockable = std::all_of(target.devices.cbegin(), target.devices.cend(),
        [&](const Device &d) { return store.can(d, QStringLiteral("lock")); });
    if (target.devices.size() < 2 || !allLockable)
        return std::nullopt;
    return target;
}

QString lockAllValue(const QString &childName)
{
    return lockAllPrefix + childName;
}

// Gives nothing for a value without the prefix, which is then a device id. The bare prefix gives
// an empty name, not nothing, so a child without a name still works.
std::optional<QString> lockAllChild(const QString &value)
{
    if (!value.startsWith(lockAllPrefix))
        return std::nullopt;
    return value.mid(lockAllPrefix.size());
}

QStringList moveCandidates(const FamilyStore &store, const Device &device)
{
    // The device's own child is left out whatever the case or outer blanks, while duplicates among
    // the others are compared exactly: for a device of "an ", "An" is skipped, but "Bo" and "bo"
    // both stay.
    const QString own = device.childName.trimmed().toLower();
    QStringList out;
    for (const Device &d : store.devices()) {
        if (store.isShared(d))
            continue;
        const QString name = d.childName.trimmed();
        if (name.isEmpty() || name.toLower() == own || out.contains(name))
            continue;
        out.append(name);
    }
    // Sorted by character code, not by the rules of a language: capitals come before small
    // letters, and "Đ" comes after "Z".
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    return out;
}

MenuUpdateState MenuUpdateState::of(const AppUpdates &updates)
{
    return { updates.available().has_value(), !updates.display().isEmpty() };
}

QStringList homeMenuEntries(
    const FamilyStore &store, const std::optional<Device> &device, const MenuUpdateState &updates)
{
    QStringList out;
    if (updates.available)
        out << QStringLiteral("update");
    out << QStringLiteral("help");
    // A member without a list of permissions counts as unrestricted here; with a list, it has to
    // name devices. This asks about the family as a whole, so "add" is offered even when no device
    // is selected.
    if (store.role() != MemberRole::view && (!store.perms() || store.perms()->contains(devicesPerm)))
        out << QStringLiteral("add");
    if (device)
        addDeviceEntries(out, store, *device);
    out << QStringLiteral("members");
    // Remote sessions of a family that does not give the member remote control stay private.
    if (device && isDesktop(device->platform) && device->status.supports(QStringLiteral("remote"))
        && store.has(*device, QStringLiteral("remote")))
        out << QStringLiteral("rcHistory");
    if (store.role() == MemberRole::owner)
        out << QStringLiteral("join");
    // The divider sets the deletion of the account apart from the everyday entries; it travels as
    // a value in the list, so whoever walks the list must handle it.
    out << QStringLiteral("language") << QStringLiteral("security") << QStringLiteral("about")
        << QStringLiteral("privacy") << QStringLiteral("terms") << QStringLiteral("oss") << QStringLiteral("logout")
        << menuDivider << QStringLiteral("deleteAccount");
    if (updates.versionKnown)
        out << QStringLiteral("checkUpdate");
    return out;
}

// Drops only the entries named here whose pages are missing; everything else, the divider
// included, passes through in its order.
QStringList availableMenuEntries(const QStringList &entries, const HomePages &pages)
{
    QStringList out;
    for (const QString &entry : entries) {
        const bool missing = (entry == QLatin1String("help") && !pages.help)
            || ((entry == QLatin1String("add") || entry == QLatin1String("linkCode")
                    || entry == QLatin1String("members") || entry == QLatin1String("join"))
                && !pages.members)
            || (entry == QLatin1String("uninstallCode") && !pages.rules)
            || (entry == QLatin1String("rcHistory") && !pages.sessions);
        if (!missing)
            out.append(entry);
    }
    return out;
}

} // namespace hvt
