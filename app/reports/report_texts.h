#pragma once

// The day log's own texts and the reasons a device takes no screenshots, in
// the thirteen interface languages (l10n/tables/features/reportLog.json),
// looked up in the core language, then English, then the key itself.

#include "l10n/feature_texts.h"

#include "device.h"

#include <optional>

namespace hvt::reports {

const FeatureTable &logTexts();
QString lt(const QString &key, const FeatureArgs &args = {});

// Why the device's screenshots do not arrive, from its reported state; none
// when nothing is wrong or the state is unknown.
std::optional<QString> shotsReason(const Device &device);

} // namespace hvt::reports
