#pragma once

// The family screens' icons that the shared set lacks, in the shape of the
// Material icons (Apache 2.0) on a 24×24 grid, tinted at paint time.

#include "kit/icons.h"

namespace hvt {

enum class MembersIcon { personAdd, mail, logout, send, copy, at, dialpad, badge, family, checklist };

Glyph glyph(MembersIcon icon);

} // namespace hvt
