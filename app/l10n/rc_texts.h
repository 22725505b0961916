#pragma once

// The remote sessions' own texts (the remote-control page, the file browser
// and the transfer rows), in the thirteen interface languages
// (tables/features/rc.json), looked up in the core language, then English,
// then the key itself; "{name}" placeholders are filled from `args`.

#include "l10n/feature_texts.h"

namespace hvt {

QString rck(const QString &key, const FeatureArgs &args = {});
const FeatureTable &rcTexts();

} // namespace hvt
