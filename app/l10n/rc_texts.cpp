#include "l10n/rc_texts.h"

#include "feature_tables.h"

namespace hvt {

const FeatureTable &rcTexts()
{
    static const FeatureTable table = l10n::featureTableView(feature_text::rcTable());
    return table;
}

QString rck(const QString &key, const FeatureArgs &args)
{
    return l10n::featureText(feature_text::rcTable(), key, args);
}

} // namespace hvt
