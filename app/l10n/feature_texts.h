#pragma once

// Small text tables of features that keep their few texts beside their code
// instead of in the catalogue. A table maps a language code to a map from key to
// text and must have an "en" entry. The language is the core language (the
// interface language's two-letter code), never the catalogue itself.
//
// A feature wraps one of the lookups in its own short function:
//
//     const FeatureTable &texts() { static const FeatureTable t = { { "en", { … } }, { "vi", { … } } }; return t; }
//     QString gk(const QString &key, const FeatureArgs &args = {}) { return featureText(texts(), key, args); }

#include "i18n.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace hvt {

using FeatureTable = QHash<QString, QHash<QString, QString>>;
// Placeholder name (without braces) and value, replaced in this order.
using FeatureArgs = std::vector<std::pair<QString, QString>>;

namespace feature_texts_detail {

inline const QHash<QString, QString> &english(const FeatureTable &table)
{
    Q_ASSERT_X(table.contains(QStringLiteral("en")), "FeatureTable", "a text table needs an \"en\" entry");
    static const QHash<QString, QString> none;
    const auto it = table.constFind(QStringLiteral("en"));
    return it == table.constEnd() ? none : *it;
}

} // namespace feature_texts_detail

// The language's text for the key, else the English one, else the key itself.
inline QString featureTextPlain(const FeatureTable &table, const QString &key, const QString &language = coreLanguage())
{
    const auto lang = table.constFind(language);
    if (lang != table.constEnd()) {
        const auto text = lang->constFind(key);
        if (text != lang->constEnd())
            return *text;
    }
    return feature_texts_detail::english(table).value(key, key);
}

// As featureTextPlain, then every "{name}" of each entry of `args` replaced by its
// value, one entry after the other: a value holding a later entry's placeholder
// is replaced too. Placeholders without an entry stay as they are.
inline QString featureText(const FeatureTable &table, const QString &key, const FeatureArgs &args = {},
    const QString &language = coreLanguage())
{
    QString text = featureTextPlain(table, key, language);
    for (const auto &[name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

// The language's whole map (the English map when the table has no entry for the
// language) and no fallback per key: a key the map lacks shows as the key.
inline QString featureTextWhole(const FeatureTable &table, const QString &key, const QString &language = coreLanguage())
{
    const auto lang = table.constFind(language);
    const QHash<QString, QString> &map = lang != table.constEnd() ? *lang : feature_texts_detail::english(table);
    return map.value(key, key);
}

// For a feature that keeps just a Vietnamese and an English variant inline.
inline QString viOrEn(const QString &vietnamese, const QString &english, const QString &language = coreLanguage())
{
    return language == QLatin1String("vi") ? vietnamese : english;
}

} // namespace hvt
