#pragma once

// The few icons of the lock and PIN views that the shared set lacks, drawn as
// strokes on a 24×24 grid and tinted at paint time.

#include "kit/icons.h"

namespace hvt {

enum class LockIcon { pin, fingerprint, face, devices };

Glyph glyph(LockIcon icon);

} // namespace hvt
