#pragma once

// The punctuation rules a glossary can hold a language's texts to, where a
// plain search for a rejected word cannot: the same mark is right in a time
// ("06:30"), an address ("https://") or a value ("{1:00}") and wrong in a
// sentence.

#include <optional>
#include <string>

namespace l10n_gen {

// A rule's check of one text: what breaks it, described for an error message
// ("an ASCII \":\" in \"例: {1}\""), or nothing.
using PunctuationRule = std::optional<std::string> (*)(const std::u32string &text);

// The rule a glossary names ("full-width punctuation", "no-break space before
// punctuation"), or null for a name no rule has.
PunctuationRule punctuationRule(const std::string &name);

// The names of every rule, for the message that refuses another.
std::string punctuationRuleNames();

} // namespace l10n_gen
