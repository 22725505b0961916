#pragma once

// Material icon shapes (Apache 2.0) that only the dashboard draws: the header
// card's buttons, the quick modes, the small notes and the device cards' marks.

#include "kit/icons.h"

namespace hvt {

enum class DashIcon {
    lockOpen,
    moreTime,
    power,
    mobileOff,
    screenShare,
    folderOpen,
    videocam,
    ringPhone,
    forum,
    play,
    share,
    visibility,
    timer,
    bedtime,
    restaurant,
    powerOff,
    apps,
    update,
    error,
    wifi,
    book,
    call,
    question,
};

Glyph glyph(DashIcon icon);

} // namespace hvt
