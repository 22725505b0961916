#include "l10n/group_texts.h"

#include "feature_tables.h"

namespace hvt {

const FeatureTable &groupTexts()
{
    static const FeatureTable table = l10n::featureTableView(feature_text::groupTable());
    return table;
}

QString gk(const QString &key, const FeatureArgs &args)
{
    return l10n::featureText(feature_text::groupTable(), key, args);
}

} // namespace hvt
