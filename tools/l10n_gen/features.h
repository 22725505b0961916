#pragma once

// The feature text tables: small keyed tables that screens read by a key
// (`pk("qb.title", { { "child", name } })`), each in its own file under
// tables/features/ with every key's texts in every language side by side.

#include "tables.h"

#include <filesystem>
#include <string>
#include <vector>

namespace l10n_gen {

// A function that screens call with a key of the table as its first argument;
// `in`, when set, limits it to one source file (a file's own short wrapper).
struct Lookup {
    std::string call;
    std::string in; // relative to app/
};

struct FeatureKey {
    std::string key; // as the code writes it: "qb.title"
    std::string accessor; // its typed accessor: "qbTitle"
    std::string count; // the placeholder whose number picks the plural form, or empty
    std::vector<std::string> params; // the named placeholders, sorted
    // Per language (the catalogue's order): the forms, as for the catalogue;
    // placeholders stay "{name}" and build values are written in.
    std::vector<Forms> texts;
};

struct FeatureTable {
    std::string name; // the file's name: "talk"
    std::filesystem::path file;
    std::vector<Lookup> lookups;
    std::vector<FeatureKey> keys; // sorted by key
};

// Reads every `dir`/*.json. Every key needs a text in each of `languages`
// (two-letter codes), with the placeholders of the English one.
std::vector<FeatureTable> readFeatureTables(const std::filesystem::path &dir, const std::vector<std::string> &languages,
    const BuildValues &values, Errors &errors);

} // namespace l10n_gen
