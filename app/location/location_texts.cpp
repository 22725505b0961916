/*
 * Binds the location feature's text table to lookups, so that callers of lk pass just key and
 * arguments.
 */
#include "location/location_texts.h"

#include "feature_tables.h"

namespace hvt {

const FeatureTable &locationTexts()
{
    static const FeatureTable table = l10n::featureTableView(feature_text::locationTable());
    return table;
}

QString lk(const QString &key, const FeatureArgs &args)
{
    return l10n::featureText(feature_text::locationTable(), key, args);
}

} // namespace hvt
