#pragma once

// The feature text tables: small keyed tables that features read by a key,
// kept in app/l10n/tables/features/ and generated into feature_tables.h like
// the catalogue, so that every key has a text in every language with the
// placeholders of its English one, checked when the application is built.
//
// A feature wraps the keyed lookup in its own short function, named where the
// sources call it ("lookup" in the table's file, so that the CTest entry
// check_text_keys can refuse a key the table lacks):
//
//     QString gk(const QString &key, const FeatureArgs &args)
//     {
//         return l10n::featureText(feature_text::groupTable(), key, args);
//     }
//
// and code that knows its key at compile time may call the generated accessor
// instead (feature_text::group::grpPeople(3), declared in feature_tables.h).

#include "l10n/text_data.h"

#include "i18n.h"

#include <QHash>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace hvt {

// Placeholder name (without braces) and value, replaced in this order.
using FeatureArgs = std::vector<std::pair<QString, QString>>;

// A table as language → key → text (a counted key's general form), for
// code and tests that look at a whole table.
using FeatureTable = QHash<QString, QHash<QString, QString>>;

namespace l10n {

// The text of `key` in `language`, else in English, else the key itself; a
// counted key takes the form its number asks for (the argument its count
// placeholder names, read as a whole number; without one, the general form).
// Then every "{name}" of each entry of `args` is replaced by its value, one
// entry after the other: a value holding a later entry's placeholder is
// replaced too. Placeholders without an entry stay as they are.
QString featureText(const FeatureTableData &table, QStringView key, const FeatureArgs &args = {},
    const QString &language = coreLanguage());

// The text of the key at `index` in the core language, its placeholders filled
// in one pass that never searches an inserted value again; `count` picks the
// plural form of a counted key. The generated accessors call it.
QString featureTextAt(const FeatureTableData &table, int index,
    std::initializer_list<std::pair<QStringView, QStringView>> values, std::optional<qint64> count = std::nullopt);

// Whether the table has the key.
bool hasFeatureKey(const FeatureTableData &table, QStringView key);

// The whole table, every language with every key.
FeatureTable featureTableView(const FeatureTableData &table);

} // namespace l10n

} // namespace hvt
