#include "l10n/talk_texts.h"

#include "feature_tables.h"

namespace hvt {

const FeatureTable &talkTexts()
{
    static const FeatureTable table = l10n::featureTableView(feature_text::talkTable());
    return table;
}

QString pk(const QString &key, const FeatureArgs &args)
{
    return l10n::featureText(feature_text::talkTable(), key, args);
}

} // namespace hvt
