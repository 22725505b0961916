#pragma once

// The talk and quick-block texts that several screens share, in the thirteen
// interface languages (tables/features/talk.json), looked up in the core
// language, then English, then the key itself; "{name}" placeholders are filled
// from `args` in order, and a counted text takes the form of its number.

#include "l10n/feature_texts.h"

namespace hvt {

QString pk(const QString &key, const FeatureArgs &args = {});
const FeatureTable &talkTexts();

} // namespace hvt
