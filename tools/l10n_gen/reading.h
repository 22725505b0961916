#pragma once

// What every kind of table shares when it is read: strict JSON, the names that
// become C++ identifiers, and the plural forms of a counted text.

#include "plural.h"
#include "tables.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace l10n_gen {

using Json = nlohmann::ordered_json;

// Parses a file as JSON, keeping key order; a key written twice in one object is
// an error (the second text would silently win otherwise).
std::optional<Json> readJson(const std::filesystem::path &file, Errors &errors);

// A lowerCamel ASCII name that is no C++ keyword and no member of the generated classes.
bool isIdentifier(const std::string &name);

// The forms of one text: a string where the text is not counted (or where the
// language has one form only), an object from each form's name to its text for
// a counted one. Fails (with an error naming `where`) on any other shape, a form
// the language lacks or a form it needs that is missing.
std::optional<Forms> readForms(
    const Json &value, bool counted, const PluralRules &rules, const std::string &where, Errors &errors);

// The control characters a text may not hold: all but the line break.
bool hasControlCharacter(const std::string &text);

// A text of a right-to-left language that begins with a left-to-right word or
// a value (a Latin name) would be laid out left to right, its words in the
// wrong order; it must begin with a right-to-left mark (U+200F).
bool lacksDirectionMark(const std::string &language, const std::string &text);

// A number and its percent sign ("{1}%") in a right-to-left text are split by
// the bidirectional order ("57 البطارية%") unless they stand in an isolate of
// their own (U+2068 {1}% U+2069).
bool splitsPercent(const std::string &language, const std::string &text);

// A value ({1}, {name}, a build value) beside Arabic words takes part in their
// order: a Latin name before a number reads as one left-to-right run ("لدى Lan 3
// أجهزة" reads "has 3 Lan devices"). In an Arabic text every value stands in an
// isolate (U+2068 … U+2069) that holds no Arabic letter; the first one that
// does not, as written, or none.
std::optional<std::string> valueOutsideIsolate(const std::string &language, const std::string &text);

// What the three checks above find in one text, each as the end of an error
// message that begins with where the text stands.
std::vector<std::string> rightToLeftProblems(const std::string &language, const std::string &text);

// Placeholders for a message: "{1} {2}", or "none".
std::string joinedPlaceholders(const std::vector<std::string> &placeholders);

} // namespace l10n_gen
