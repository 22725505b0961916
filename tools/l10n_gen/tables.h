#pragma once

// The message tables as the generator sees them: one schema that fixes every
// key and the kinds of its values, and one table of texts per language.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace l10n_gen {

// A count is a number that also picks the text's plural form.
enum class Kind { Text, Int, Time, Count };

struct Param {
    std::string name;
    Kind kind;
};

struct Message {
    std::string key;
    std::string section; // the heading the key is listed under, for the generated header
    std::vector<Param> params;
    int countParam = -1; // the index of the value of kind count, or -1
};

// A value shown padded to two digits, {n:00}, is stored as n + kPaddedSlot (5..8).
constexpr int kPaddedSlot = 4;

// One text in the forms a language gives it: a single form, or for a counted
// text one per plural form of the language, in the order of its rules ("other"
// last, so back() is always the general form).
using Forms = std::vector<std::string>;

struct Language {
    std::string code; // two lower-case letters, from the file name
    // In schema order. Placeholder {n} is stored as the control character n
    // (1..4), {n:00} as n + kPaddedSlot, and build values are already inserted,
    // so that filling in values later is a single pass that never rescans what
    // it inserted.
    std::vector<Forms> texts;
    std::set<std::string> untranslated;
};

struct Catalogue {
    std::vector<Message> messages;
    std::vector<Language> languages; // sorted by code
};

// Problems found while reading; the generator reports all of them, then fails.
class Errors {
public:
    void add(std::string message) { m_list.push_back(std::move(message)); }
    bool empty() const { return m_list.empty(); }
    const std::vector<std::string> &list() const { return m_list; }

private:
    std::vector<std::string> m_list;
};

// Build-time values the texts may name as {name} (the download page, for instance).
using BuildValues = std::map<std::string, std::string>;

// Reads `dir`/schema.json and every `dir`/<code>.json. English ("en") is the
// reference: every language must have exactly its keys and its placeholders,
// and a counted text every plural form its language's rules name.
Catalogue readCatalogue(const std::filesystem::path &dir, const BuildValues &values, Errors &errors);

} // namespace l10n_gen
