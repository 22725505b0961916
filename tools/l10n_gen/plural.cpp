#include "plural.h"

namespace l10n_gen {

namespace {

// Each condition is tried in order and the first that holds gives the form.
// Forms that integers never take (Russian "other" is for fractions) are still
// listed: the data names them, and a translator gives every form it names.
const std::vector<PluralRules> &allRules()
{
    static const std::vector<PluralRules> rules = {
        { "ar",
            { { "zero", "n == 0", true }, { "one", "n == 1", true }, { "two", "n == 2", true },
                { "few", "n % 100 >= 3 && n % 100 <= 10", false }, { "many", "n % 100 >= 11 && n % 100 <= 99", false },
                { "other", "", false } } },
        { "de", { { "one", "n == 1", true }, { "other", "", false } } },
        { "en", { { "one", "n == 1", true }, { "other", "", false } } },
        // "many" is a whole million and its multiples: "1 millón de sitios".
        { "es",
            { { "one", "n == 1", true }, { "many", "n != 0 && n % 1000000 == 0", false }, { "other", "", false } } },
        { "fr",
            { { "one", "n == 0 || n == 1", false }, { "many", "n != 0 && n % 1000000 == 0", false },
                { "other", "", false } } },
        { "id", { { "other", "", false } } },
        { "ja", { { "other", "", false } } },
        { "ko", { { "other", "", false } } },
        // Brazilian Portuguese, as the "pt" tables are.
        { "pt",
            { { "one", "n == 0 || n == 1", false }, { "many", "n != 0 && n % 1000000 == 0", false },
                { "other", "", false } } },
        { "ru",
            { { "one", "n % 10 == 1 && n % 100 != 11", false },
                { "few", "n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)", false },
                { "many", "n % 10 == 0 || n % 10 >= 5 || (n % 100 >= 11 && n % 100 <= 14)", false },
                { "other", "", false } } },
        { "th", { { "other", "", false } } },
        { "vi", { { "other", "", false } } },
        { "zh", { { "other", "", false } } },
    };
    return rules;
}

} // namespace

const PluralRules *pluralRules(const std::string &language)
{
    for (const auto &rules : allRules())
        if (rules.language == language)
            return &rules;
    return nullptr;
}

} // namespace l10n_gen
