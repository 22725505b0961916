#include "call/call_texts.h"

#include "l10n/feature_texts.h"

#include "feature_tables.h"

namespace hvt::call {

QString childDisplayName(const QString &childName, const QString &deviceName)
{
    return childName.trimmed().isEmpty() ? deviceName : childName;
}

QString callText(const QString &key)
{
    return l10n::featureText(feature_text::callTable(), key);
}

QString incomingText(const QString &key)
{
    return l10n::featureText(feature_text::incomingTable(), key);
}

} // namespace hvt::call
