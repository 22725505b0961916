/*
 * Reads and changes the iOS rules held inside a device's policy. They are taken out with
 * ios::rulesOf, and changed ones go back through ios::withRules before the store saves the policy.
 */
#include "devices/ios_apps.h"

#include "devices/ios_texts.h"
#include "net/family_store.h"

#include "ios_rules.h"

namespace hvt {

namespace {

QString iosGroupCountText(const QString &key, int n)
{
    return iosText(key, { { QStringLiteral("n"), QString::number(n) } });
}

} // namespace

bool iosAppsOn(const Device &device)
{
    return ios::appsOn(ios::rulesOf(device.policy));
}

QString iosGroupsSummary(const Device &device)
{
    const QList<IosGroup> &groups = device.status.iosGroups;
    if (groups.isEmpty())
        return iosText(QStringLiteral("groupNone"));
    QStringList pieces { iosGroupCountText(QStringLiteral("groupCount"), int(groups.size())) };
    const int locked = ios::lockedGroupCount(ios::rulesOf(device.policy), groups);
    // With 3 groups and 1 locked there are two pieces, joined by the dot; with none locked the
    // count stands alone.
    if (locked > 0)
        pieces.append(iosGroupCountText(QStringLiteral("groupLocked"), locked));
    return pieces.join(QStringLiteral(" · "));
}

QCoro::Task<void> saveIosRules(FamilyStore &store, Device device, Json rules)
{
    // Must be built first, because the next line moves the device away.
    Policy next = ios::withRules(device.policy, std::move(rules));
    co_await store.policyOps().savePolicy(std::move(device), std::move(next));
}

QCoro::Task<void> setIosAppsOn(FamilyStore &store, Device device, bool on)
{
    // On the rules as the store holds them when it saves: off stashes those,
    // on brings back their stash.
    const QList<IosGroup> reported = device.status.iosGroups;
    // The groups are captured by value: the device they came from is moved before the edit may
    // run.
    PolicyEdit edit
        = [reported, on](const Policy &p) { return ios::withRules(p, ios::withAppsOn(ios::rulesOf(p), reported, on)); };
    co_await store.policyOps().changePolicy(std::move(device), std::move(edit));
}

} // namespace hvt
