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
    // A page sets its lists whole, as it showed them: made on the rules it
    // showed and then again on the rules held at the moment of saving, the
    // entries it never showed stay.
    const Policy shown = device.policy;
    const Policy mine = shown.copyWith(edit);
    Device current = latest(store, std::move(device));
    // Made outside the awaited expression: GCC 12 destroys a temporary there twice.
    PolicyEdit change = [shown, mine](const Policy &p) { return mine.rebased(shown, p); };
    co_await store.policyOps().changePolicy(std::move(current), std::move(change));
}

QCoro::Task<void> applyBlocks(
    FamilyStore &store, Device device, bool games, bool internet, std::optional<Instant> until)
{
    Device current = latest(store, std::move(device));
    Clock &clock = store.clock();
    PolicyEdit edit = [&clock, games, internet, until](
                          const Policy &p) { return withBlocks(p, clock.now(), games, internet, until); };
    co_await store.policyOps().changePolicy(std::move(current), std::move(edit));
}

} // namespace hvt
