#pragma once

// The location screens' texts in the thirteen interface languages
// (l10n/tables/features/location.json), looked up in the current core
// language, then English, then shown as the key itself, with "{name}"
// placeholders filled in.

#include "l10n/feature_texts.h"

namespace hvt {

const FeatureTable &locationTexts();
QString lk(const QString &key, const FeatureArgs &args = {});

} // namespace hvt
