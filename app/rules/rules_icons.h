#pragma once

// Material icon shapes (Apache 2.0) that only the rule screens draw.

#include "kit/icons.h"

namespace hvt {

enum class RulesIcon {
    wifi,
    gamepad,
    gamepadOff,
    book,
    devices,
    keyboard,
    briefcase,
    sofa,
    minus,
    dialpad,
    chatRead,
    install,
    update,
    lockOpen,
    timer,
    apps,
    call,
    videocam,
    phoneForwarded,
    timelapse,
    visibility,
    visibilityOff,
    help,
    moreTime,
};

Glyph glyph(RulesIcon icon);

} // namespace hvt
