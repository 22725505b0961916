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
    if (locked > 0)
        pieces.append(iosGroupCountText(QStringLiteral("groupLocked"), locked));
    return pieces.join(QStringLiteral(" · "));
}

QCoro::Task<void> saveIosRules(FamilyStore &store, Device device, Json rules)
{
    Policy next = ios::withRules(device.policy, std::move(rules));
    co_await store.policyOps().savePolicy(std::move(device), std::move(next));
}

QCoro::Task<void> setIosAppsOn(FamilyStore &store, Device device, bool on)
{
    Json rules = ios::withAppsOn(ios::rulesOf(device.policy), device.status.iosGroups, on);
    co_await saveIosRules(store, std::move(device), std::move(rules));
}

} // namespace hvt
