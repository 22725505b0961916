#pragma once

// The smart-TV screens' own text table, in the thirteen interface languages
// (l10n/tables/features/tv.json): the core language's text, else the English
// one, else the key; then each "{name}" replaced by its value.

#include "l10n/feature_texts.h"

namespace hvt {

QString tvk(const QString &key, const FeatureArgs &args = {});
const FeatureTable &tvTexts();

// The family DNS addresses the guide offers to copy.
inline constexpr const char *familyDns1 = "185.228.168.168";
inline constexpr const char *familyDns2 = "185.228.169.168";

} // namespace hvt
