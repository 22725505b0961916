/*
 * Fetches the iOS control texts from their feature table and lists its keys by way of the English
 * entry.
 */
#include "rules/ios_texts.h"

#include "feature_tables.h"

namespace hvt {

QString iosText(const QString &key, const FeatureArgs &args)
{
    return l10n::featureText(feature_text::iosControlsTable(), key, args);
}

QStringList iosControlsTextKeys()
{
    return l10n::featureTableView(feature_text::iosControlsTable()).value(QStringLiteral("en")).keys();
}

} // namespace hvt
