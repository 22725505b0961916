#pragma once

// The icon of the update dialog's install button, drawn as strokes on a 24×24
// grid and tinted at paint time.

#include "kit/icons.h"

namespace hvt {

enum class UpdateIcon { install };

Glyph glyph(UpdateIcon icon);

} // namespace hvt
