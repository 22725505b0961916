/*
 * Holds one process-wide flag, on by default, that scaledDuration() consults at each call.
 */
#include "kit/animation.h"

namespace hvt {

namespace {
bool g_enabled = true;
}

void setAnimationsEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool animationsEnabled()
{
    return g_enabled;
}

int scaledDuration(int ms)
{
    return g_enabled ? ms : 0;
}

} // namespace hvt
