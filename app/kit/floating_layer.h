#pragma once

// The property of a widget that floats over others by design (a route, a snack
// bar, a floating button): what it covers is not a fault of the layout under
// it (the galleries' overlap check reads it).

namespace hvt {

inline constexpr char floatingLayer[] = "hvtFloatingLayer";

} // namespace hvt
