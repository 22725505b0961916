#pragma once

// The location screens' icons, drawn as strokes on the 24×24 grid and tinted
// at paint time.

#include "kit/icons.h"

namespace hvt {

enum class LocationIcon {
    myLocation, // a crosshair: locate now, centre on the device
    locationOff,
    locationSearching,
    map,
    share,
    link,
    directions,
    gpsFixed,
    wifi,
    personPin, // the computer's own position, not yet known
    personPinFilled, // … known
    tune, // the location settings
    ringing, // find phone
    attribution,
};

Glyph glyph(LocationIcon icon);

} // namespace hvt
