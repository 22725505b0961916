#pragma once

// The interface language and the core's formats switched together, as the
// language controller does, for tests that look at texts.

#include "i18n.h"
#include "l10n/catalogue.h"

#include <QString>

namespace hvt {

inline void useLanguage(const QString &code)
{
    l10n::setCurrentLanguage(code);
    setCoreLanguage(code);
}

} // namespace hvt
