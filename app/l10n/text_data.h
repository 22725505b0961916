#pragma once

// The shape of the generated text tables (hvt_l10n_gen writes them from
// app/l10n/tables) and the languages' plural rules, shared by the catalogue
// (messages.h) and the feature tables (feature_tables.h).

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

namespace hvt::l10n {

// One language's texts of a feature table.
struct LanguageTexts {
    const std::u16string_view *texts; // per key: its text (a counted key's general form, "other")
    const std::u16string_view *forms; // per counted key: its forms in the order of the language's rules
};

// One feature table: its keys, sorted, and every language's texts in the
// order of languageIndex(). A counted key's text depends on a number, named
// by one of its placeholders.
struct FeatureTableData {
    const char16_t *name;
    int size;
    const std::u16string_view *keys;
    const std::int16_t *counted; // per key: its index among the counted keys, or -1
    const std::u16string_view *countNames; // per key: the placeholder whose number picks the form
    const LanguageTexts *languages;
};

// Generated (feature_tables.cpp): the thirteen languages in the tables' order.
int languageCount();
// The position of a two-letter code, or -1 for a language without texts.
int languageIndex(QStringView code);
QString languageCode(int language);
int englishIndex();
// How many plural forms a language has, which one a whole number takes and its
// name ("one", "few", …), by the Unicode plural rules.
int formCount(int language);
int pluralForm(int language, qint64 count);
const char *formName(int language, int form);

} // namespace hvt::l10n
