#pragma once

// One switch for every animation of the kit: tests turn animations off so that
// routes open and close at once.

namespace hvt {

void setAnimationsEnabled(bool enabled);
bool animationsEnabled();
// `ms` when animations are on, else 0.
int scaledDuration(int ms);

} // namespace hvt
