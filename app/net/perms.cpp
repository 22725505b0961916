#include "net/perms.h"

#include "l10n/catalogue.h"
#include "l10n/feature_texts.h"

#include "feature_tables.h"

#include <QRegularExpression>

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
        // The label without its examples: they open with " (" in most
        // languages, with no space in Korean and a full-width "（" in
        // Japanese and Chinese.
        const QString text = permText(key);
        static const QRegularExpression examples(QStringLiteral("[(\\x{FF08}]"));
        const qsizetype cut = text.indexOf(examples);
        labels.append(cut < 0 ? text : text.left(cut).trimmed());
    }
    // The labels hold the list separator and "/" themselves.
    return permText(QStringLiteral("only")).replace(QLatin1String("{list}"), l10n::joinGroups(labels));
}

} // namespace hvt
