#pragma once

// What the demo family shows on the filter screens: the laptop's runtimes and
// recent blocked installs, hours for one site, and the iPhone's app groups,
// its screen time today and the rules of its groups.

#include "device_status.h"
#include "policy.h"

namespace hvt::fake {

void addLaptopFilterDemo(DeviceStatus &status, Policy &policy, const Instant &now);
void addIphoneFilterDemo(DeviceStatus &status, Policy &policy);

} // namespace hvt::fake
