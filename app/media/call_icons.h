#pragma once

// The glyphs of calls, talk and the camera (in the shape of the Material
// icons, Apache 2.0), shared by the call, talk and camera pages.

#include "kit/icons.h"

namespace hvt {

enum class CallIcon {
    mic,
    micOff,
    videocam,
    videocamOff,
    flipCamera,
    volumeUp,
    volumeDown,
    volumeOff,
    hearing,
    callEnd,
    call,
    send,
    campaign,
    graphicEq,
    settings,
};

Glyph glyph(CallIcon icon);

} // namespace hvt
