#include "net/perms.h"

#include "l10n/feature_texts.h"

#include "feature_tables.h"

namespace hvt {

const QStringList &permKeys()
{
    static const QStringList keys { QStringLiteral("lock"), QStringLiteral("rules"), QStringLiteral("location"),
        QStringLiteral("chat"), QStringLiteral("call"), QStringLiteral("remote"), QStringLiteral("shots"),
        QStringLiteral("power"), QStringLiteral("devices") };
    return keys;
}

QString permText(const QString &key)
{
    return l10n::featureText(feature_text::permsTable(), key);
}

QString permsTitle()
{
    return permText(QStringLiteral("title"));
}

QString permDenied()
{
    return permText(QStringLiteral("denied"));
}

QString permsSummary(const std::set<QString> &perms)
{
    QStringList labels;
    for (const QString &key : permKeys()) {
        if (!perms.contains(key))
            continue;
        const QString text = permText(key);
        const qsizetype cut = text.indexOf(QLatin1String(" ("));
        labels.append(cut < 0 ? text : text.left(cut));
    }
    return permText(QStringLiteral("only")).replace(QLatin1String("{list}"), labels.join(QLatin1String(", ")));
}

} // namespace hvt
