#pragma once

// The few icons of the sign-in, verification and deletion pages that the
// shared set lacks, drawn by the kit's icon painter and view.

#include "kit/icons.h"

namespace hvt {

enum class AuthIcon { mail, unreadMail, visibility, visibilityOff, send, deleteForever, apple, logout };

Glyph glyph(AuthIcon icon);

} // namespace hvt
