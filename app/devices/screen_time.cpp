/*
 * Works out today's screen time in local time. A limit of 60 with a bonus of 15 dated today gives
 * 75; a bonus dated another day adds 0.
 */
#include "devices/screen_time.h"

#include "usage_day.h"

namespace hvt {

int todaysBonus(const Policy &policy, const Instant &now)
{
    return policy.bonusDate == dayKey(now.toLocal()) ? policy.bonusMin : 0;
}

std::optional<int> todaysAllowed(const Policy &policy, const Instant &now)
{
    const std::optional<int> limit = policy.limitFor(now.toLocal());
    if (!limit)
        return std::nullopt;
    return *limit + todaysBonus(policy, now);
}

} // namespace hvt
