#pragma once

// The texts an iPhone or iPad brings to several features: the iOS controls'
// table (l10n/tables/features/iosControls.json), read by the rules, the
// dashboard's tiles and buttons and the activity history, and the table of what
// Apple lets the child app do (iosInfo.json), read by the dashboard's card and
// the web filter. Each lookup gives the core language's text, else the English
// one, else the key itself; "{name}" placeholders are filled from `args`.

#include "l10n/feature_texts.h"

#include "device.h"

#include <QString>
#include <QStringList>

namespace hvt {

QString iosText(const QString &key, const FeatureArgs &args = {});
// The keys of the table (the same in every language).
QStringList iosControlsTextKeys();

// What Apple lets the child app do.
QString ik(const QString &key);
// The keys of that table (the same in every language), sorted.
QStringList iosTextKeys();

// The note under an iPhone's activity history, and why one of its days has no
// app data, by what the device reports.
QString iosHistoryNote();
QString iosHistoryNoneApps(const Device &device);

} // namespace hvt
