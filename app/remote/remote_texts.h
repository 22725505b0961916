#pragma once

// The remote texts table by a key written as a literal.

#include "l10n/rc_texts.h"

namespace hvt::remote {

inline QString rk(const char *key, const FeatureArgs &args = {})
{
    return rck(QString::fromLatin1(key), args);
}

} // namespace hvt::remote
