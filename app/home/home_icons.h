#pragma once

// The few icons of the home screen that the shared set lacks, in the shape of
// the Material icons (Apache 2.0) on a 24×24 grid, tinted at paint time.

#include "kit/icons.h"

namespace hvt {

enum class HomeIcon { translate, update, groupAdd, key, help, childFace };

Glyph glyph(HomeIcon icon);

} // namespace hvt
