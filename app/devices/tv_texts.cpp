/*
 * Reads the TV texts, one by key or as a whole table that is built on first use and then kept.
 */
#include "devices/tv_texts.h"

#include "feature_tables.h"

namespace hvt {

const FeatureTable &tvTexts()
{
    static const FeatureTable table = l10n::featureTableView(feature_text::tvTable());
    return table;
}

QString tvk(const QString &key, const FeatureArgs &args)
{
    return l10n::featureText(feature_text::tvTable(), key, args);
}

} // namespace hvt
