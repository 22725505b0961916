#pragma once

// Material icon shapes (Apache 2.0) that only the reports draw.

#include "kit/icons.h"

namespace hvt {

enum class ReportsIcon {
    calendar,
    history,
    camera,
    eye,
    globe,
    apps,
    list,
    chevronLeft,
    chevronRight,
    brokenImage,
};

Glyph glyph(ReportsIcon icon);

} // namespace hvt
