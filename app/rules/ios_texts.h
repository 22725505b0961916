#pragma once

// The texts of the iOS controls, the iOS usage card and the call choice
// (l10n/tables/features/iosControls.json): the core language's text, else the
// English one, else the key itself; "{name}" placeholders filled from `args`.

#include "l10n/feature_texts.h"

#include <QString>
#include <QStringList>

namespace hvt {

QString iosText(const QString &key, const FeatureArgs &args = {});
// The keys of the table (the same in every language).
QStringList iosControlsTextKeys();

} // namespace hvt
