#include "net/policy_edits.h"

#include "net/family_store.h"

#include "block_now.h"

namespace hvt {

namespace {

Device latest(const FamilyStore &store, Device device)
{
    for (const Device &d : store.devices())
        if (d.id == device.id)
            return d;
    return device;
}

} // namespace

QCoro::Task<void> savePart(FamilyStore &store, Device device, std::function<void(Policy &)> edit)
{
    Device current = latest(store, std::move(device));
    Policy next = current.policy.copyWith(edit);
    co_await store.policyOps().savePolicy(std::move(current), std::move(next));
}

QCoro::Task<void> applyBlocks(
    FamilyStore &store, Device device, bool games, bool internet, std::optional<Instant> until)
{
    Device current = latest(store, std::move(device));
    Policy next = withBlocks(current.policy, store.clock().now(), games, internet, until);
    co_await store.policyOps().savePolicy(std::move(current), std::move(next));
}

} // namespace hvt
