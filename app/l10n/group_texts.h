#pragma once

// The family-groups texts, in the thirteen interface languages
// (tables/features/group.json), with the same lookup as the other feature tables.

#include "l10n/feature_texts.h"

namespace hvt {

QString gk(const QString &key, const FeatureArgs &args = {});
const FeatureTable &groupTexts();

} // namespace hvt
