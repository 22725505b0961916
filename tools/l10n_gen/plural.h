#pragma once

// The plural forms of the interface languages: which forms a counted text needs
// in each language and the rule that picks one for a whole number. The rules
// are those of the Unicode plural data (CLDR cardinal rules) for integers, where
// the operands i and n are the number itself and v (visible decimals) is 0.

#include <string>
#include <vector>

namespace l10n_gen {

struct PluralForm {
    std::string name; // "zero", "one", "two", "few", "many" or "other"
    std::string condition; // a C++ condition on n (the count's absolute value); empty for "other"
    // The form is chosen for exactly one number (English "one" is 1 only, French
    // "one" is 0 and 1), so its text may spell the number out instead of showing it.
    bool singleNumber = false;
};

struct PluralRules {
    std::string language;
    std::vector<PluralForm> forms; // in the order of the data; "other" is always last
};

// The rules of a two-letter language code, or null for a language without them.
const PluralRules *pluralRules(const std::string &language);

} // namespace l10n_gen
