#include "reports/report_texts.h"

#include "feature_tables.h"

namespace hvt::reports {

const FeatureTable &logTexts()
{
    static const FeatureTable table = l10n::featureTableView(feature_text::reportLogTable());
    return table;
}

QString lt(const QString &key, const FeatureArgs &args)
{
    return l10n::featureText(feature_text::reportLogTable(), key, args);
}

std::optional<QString> shotsReason(const Device &device)
{
    const std::optional<QString> &state = device.status.shotsState;
    if (!state)
        return std::nullopt;
    const QString &s = *state;
    if (s == QLatin1String("a11y") || s == QLatin1String("android") || s == QLatin1String("net"))
        return lt(QStringLiteral("shots.") + s);
    if (s.startsWith(QLatin1String("take:")))
        return lt(QStringLiteral("shots.take"), { { QStringLiteral("code"), s.mid(5) } });
    if (s.startsWith(QLatin1String("upload:"))) {
        const QString code = s.mid(7);
        if (code == QLatin1String("403"))
            return lt(QStringLiteral("shots.upload403"));
        return lt(QStringLiteral("shots.upload"), { { QStringLiteral("code"), code } });
    }
    return std::nullopt;
}

} // namespace hvt::reports
