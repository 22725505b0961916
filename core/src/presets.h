#pragma once

// The starting policy of a new child's first device, chosen by age.

#include "policy.h"

namespace hvt {

// Four bands: up to 6 (ages below 1 included), 7 to 10, 11 to 13, 14 and over.
// Schedule labels are read from the core texts at the time of the call.
Policy presetForAge(int age);

} // namespace hvt
