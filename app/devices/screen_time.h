#pragma once

// Today's screen time of a device, as every card that shows it reads it (the
// header card, a TV's overview): the limit the rules give today with the extra
// time granted for today. A limit holds whether or not the device reports the
// time left of it (an iPhone never does, nor may a TV).

#include "instant.h"
#include "policy.h"

#include <optional>

namespace hvt {

// The minutes of extra time that count today: the bonus when dated today.
int todaysBonus(const Policy &policy, const Instant &now);
// Today's limit plus today's extra minutes; none without a limit today.
std::optional<int> todaysAllowed(const Policy &policy, const Instant &now);

} // namespace hvt
