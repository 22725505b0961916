/*
 * Looks up iOS texts by key in two tables, one for the controls and one for the device
 * information, and picks the explanation for a history day without app data.
 */
#include "devices/ios_texts.h"

#include "l10n/catalogue.h"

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

QString ik(const QString &key)
{
    return l10n::featureText(feature_text::iosInfoTable(), key);
}

QStringList iosTextKeys()
{
    QStringList keys = l10n::featureTableView(feature_text::iosInfoTable()).value(QStringLiteral("en")).keys();
    keys.sort();
    return keys;
}

QString iosHistoryNote()
{
    return iosText(QStringLiteral("histNote"));
}

QString iosHistoryNoneApps(const Device &device)
{
    // No count at all and a count above zero each have their own text. Only a count of exactly 0
    // goes on to the groups, whose names are listed if there are any.
    const std::optional<int> &count = device.status.iosDiagAllApps;
    if (!count)
        return iosText(QStringLiteral("histNoneApps"));
    if (*count != 0)
        return iosText(QStringLiteral("histUnder15"));
    const QList<IosGroup> &groups = device.status.iosGroups;
    if (groups.isEmpty())
        return iosText(QStringLiteral("histNoCount"));
    QStringList names;
    for (const IosGroup &g : groups)
        names.append(g.name);
    return iosText(QStringLiteral("histGroupsOnly")).replace(QStringLiteral("{groups}"), l10n::joinList(names));
}

} // namespace hvt
