/*
 * Turns a folder of JSON files into sorted tables of keyed texts and checks them on the way.
 * readFeatureTables lists the files, readTable checks one file's shape, and readKey compares one
 * key's texts across the languages, with scan finding the placeholders of a form. Problems go into
 * the shared Errors list instead of stopping the run, so one pass can report many. A key that
 * fails is left out while its table is still returned, so callers have to look at the errors too.
 * English is read before the other languages, because theirs are measured against its
 * placeholders.
 */
#include "features.h"

#include "reading.h"

#include <algorithm>
#include <regex>
#include <set>

namespace l10n_gen {

namespace {

namespace fs = std::filesystem;

// "qb.title" reads qbTitle, "f.sizeOf" fSizeOf, "cat.online_games"
// catOnlineGames: the parts joined in lowerCamel.
std::string accessorOf(const std::string &key)
{
    std::string out;
    bool upper = false;
    for (char c : key) {
        if (c == '.' || c == '_') {
            upper = true;
            continue;
        }
        // Only the character after a separator is raised, so the inner capital of "f.sizeOf"
        // survives, and a separator at the very start raises nothing. The cast is needed because
        // toupper is undefined for a negative char.
        out += upper && !out.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// The named placeholders of a text, sorted and each once; build values are
// written in. Braces that hold no name stay as they are.
struct Scanned {
    std::vector<std::string> params;
    std::string stored;
};

// With a build value max = 5, "{child}: {max}" is stored as "{child}: 5" and has the one parameter
// child.
Scanned scan(const std::string &text, const BuildValues &values)
{
    static const std::regex named("\\{([A-Za-z][A-Za-z0-9]*)\\}");
    Scanned out;
    std::set<std::string> params;
    auto begin = std::sregex_iterator(text.begin(), text.end(), named);
    // End of the last match in the source text; what lies between two matches is copied unchanged.
    size_t from = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const auto &match = *it;
        out.stored += text.substr(from, size_t(match.position()) - from);
        const auto value = values.find(match[1].str());
        if (value != values.end()) {
            // The value is not scanned again, as matches come from the source text. Its name does
            // not become a parameter, so a translation may leave a build value out without an
            // error.
            out.stored += value->second;
        } else {
            out.stored += match.str();
            params.insert(match[1].str());
        }
        from = size_t(match.position() + match.length());
    }
    out.stored += text.substr(from);
    // The set hands the names over sorted and unique. readKey relies on that for its binary search
    // and for comparing two lists with a plain !=.
    out.params.assign(params.begin(), params.end());
    return out;
}

// The named placeholders as they are written: "{child} {device}".
std::string joined(const std::vector<std::string> &names)
{
    std::vector<std::string> written;
    for (const auto &name : names)
        written.push_back("{" + name + "}");
    return joinedPlaceholders(written);
}

// The entry is optional, so a table without it gets an empty list. A malformed item is reported
// and skipped, and the others are still read.
std::vector<Lookup> readLookups(const Json &table, const std::string &where, Errors &errors)
{
    std::vector<Lookup> lookups;
    const auto list = table.find("lookup");
    if (list == table.end())
        return lookups;
    if (!list->is_array()) {
        errors.add(where + ": \"lookup\" must be a list of {\"call\": name} (and \"in\": file)");
        return lookups;
    }
    static const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
    for (const auto &item : *list) {
        const auto call = item.is_object() ? item.find("call") : item.end();
        const auto in = item.is_object() ? item.find("in") : item.end();
        // The order matters: "call" is dereferenced only after the tests that it exists and is a
        // string. The size test refuses extra members: two are allowed when "in" is present,
        // otherwise one.
        if (!item.is_object() || call == item.end() || !call->is_string()
            || !std::regex_match(call->get<std::string>(), name) || (in != item.end() && !in->is_string())
            || item.size() != (in != item.end() ? 2u : 1u)) {
            errors.add(where + ": \"lookup\" entries are {\"call\": name} with an optional \"in\": file");
            continue;
        }
        lookups.push_back({ call->get<std::string>(), in == item.end() ? std::string() : in->get<std::string>() });
    }
    return lookups;
}

// Returns the key only if its texts hold up in all the languages. Problems inside the texts clear
// `ok` and the loop goes on, so one run shows the faults of several languages.
std::optional<FeatureKey> readKey(const std::string &key, const Json &entry, const std::vector<std::string> &languages,
    const BuildValues &values, const std::string &where, Errors &errors)
{
    static const std::regex keyForm("[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)*");
    const auto keyWhere = where + ": key \"" + key + "\"";
    FeatureKey out { key, accessorOf(key), {}, {}, {} };
    if (!std::regex_match(key, keyForm) || !isIdentifier(out.accessor)) {
        errors.add(keyWhere + " is not a usable key (ASCII words joined by dots, not a C++ keyword)");
        return std::nullopt;
    }
    if (!entry.is_object()) {
        errors.add(keyWhere + " must be an object from language to text");
        return std::nullopt;
    }
    if (const auto count = entry.find("count"); count != entry.end()) {
        // An empty name is refused because an empty `count` means that the key is not counted.
        if (!count->is_string() || count->get<std::string>().empty()) {
            errors.add(keyWhere + ": \"count\" must name a placeholder");
            return std::nullopt;
        }
        out.count = count->get<std::string>();
    }
    const bool counted = !out.count.empty();
    for (const auto &[name, value] : entry.items()) {
        // An unknown name is reported but does not reject the key; its known languages are still
        // read.
        if (name != "count" && std::find(languages.begin(), languages.end(), name) == languages.end())
            errors.add(keyWhere + ": \"" + name + "\" is no language of the catalogue");
    }
    // English first: it is the reference for the others.
    std::vector<std::string> order = languages;
    // Only English moves to the front: de, en, fr becomes en, de, fr.
    std::stable_partition(order.begin(), order.end(), [](const std::string &code) { return code == "en"; });
    std::vector<std::string> reference;
    bool ok = true;
    // Sized in advance because texts are filled in the order of `order` but stored at the
    // language's place in `languages`.
    out.texts.resize(languages.size());
    for (const auto &code : order) {
        const auto text = entry.find(code);
        const auto langWhere = keyWhere + " (" + code + ")";
        if (text == entry.end()) {
            errors.add(keyWhere + " has no " + code + " text");
            ok = false;
            continue;
        }
        const PluralRules *rules = pluralRules(code);
        if (!rules) {
            errors.add(langWhere + ": there are no plural rules for this language (tools/l10n_gen/plural.cpp)");
            ok = false;
            continue;
        }
        const auto forms = readForms(*text, counted, *rules, langWhere, errors);
        if (!forms) {
            ok = false;
            continue;
        }
        std::vector<Scanned> scanned;
        for (const auto &form : *forms) {
            for (const std::string &problem : rightToLeftProblems(code, form)) {
                errors.add(langWhere + problem);
                ok = false;
            }
            if (hasControlCharacter(form)) {
                errors.add(langWhere + ": contains a control character other than a line break");
                ok = false;
            }
            // Scanned even after a problem above, so that placeholder differences show up in the
            // same run.
            scanned.push_back(scan(form, values));
        }
        const bool english = code == "en";
        if (english) {
            // The last English form, "other", is the reference for the remaining English forms and
            // for the other languages.
            reference = scanned.back().params;
            out.params = reference;
            // A count that is also the name of a build value ends up here too, since scan does not
            // list it as a parameter.
            if (counted && !std::binary_search(reference.begin(), reference.end(), out.count)) {
                errors.add(keyWhere + " is counted by {" + out.count + "}, which its English text never shows");
                ok = false;
            }
        }
        // Every form shows English's placeholders; one that stands for a single
        // number may spell the count out.
        Forms stored;
        for (size_t f = 0; f < scanned.size(); ++f) {
            stored.push_back(scanned[f].stored);
            // This form is the reference itself, so there is nothing to compare.
            if (english && f + 1 == scanned.size())
                continue;
            // `counted` is tested first, so the plural forms are indexed only for counted texts,
            // where form f of the text belongs to form f of the rules.
            const bool singleNumber = counted && rules->forms[f].singleNumber;
            std::vector<std::string> expected = reference;
            // Exactly one name may be missing, and it must be the count. With English {child} {n}
            // counted by n, a form with only {child} has 1 + 1 = 2 names, so n is dropped and it
            // passes; a form with only {n} is then compared with {child} and reported.
            if (singleNumber && scanned[f].params.size() + 1 == expected.size())
                expected.erase(std::remove(expected.begin(), expected.end(), out.count), expected.end());
            if (scanned[f].params != expected) {
                errors.add(langWhere + (counted ? " (" + rules->forms[f].name + ")" : std::string())
                    + ": placeholders differ from " + (english ? "the form \"other\"" : "English") + " ("
                    + joined(scanned[f].params) + " against " + joined(reference) + ")");
                ok = false;
            }
        }
        // Back to the catalogue's order, which readers of `texts` index by.
        const auto index = size_t(std::find(languages.begin(), languages.end(), code) - languages.begin());
        out.texts[index] = std::move(stored);
    }
    if (!ok)
        return std::nullopt;
    return out;
}

// Gives nothing when the file as a whole is unusable. A bad lookup or key costs only itself, so a
// returned table can hold fewer keys than its file.
std::optional<FeatureTable> readTable(
    const fs::path &file, const std::vector<std::string> &languages, const BuildValues &values, Errors &errors)
{
    const auto where = file.string();
    FeatureTable table { file.stem().string(), file, {}, {} };
    if (!isIdentifier(table.name)) {
        errors.add(where + ": a feature table is named by a lowerCamel word");
        return std::nullopt;
    }
    const auto json = readJson(file, errors);
    if (!json)
        return std::nullopt;
    if (!json->is_object()) {
        errors.add(where + ": must be an object with \"texts\"");
        return std::nullopt;
    }
    for (const auto &[name, value] : json->items()) {
        if (name != "about" && name != "lookup" && name != "texts")
            errors.add(where + ": unknown entry \"" + name + "\" (expected about, lookup and texts)");
    }
    table.lookups = readLookups(*json, where, errors);
    const auto texts = json->find("texts");
    if (texts == json->end() || !texts->is_object() || texts->empty()) {
        errors.add(where + ": \"texts\" must be an object from key to its texts");
        return std::nullopt;
    }
    std::set<std::string> accessors;
    for (const auto &[key, entry] : texts->items()) {
        auto read = readKey(key, entry, languages, values, where, errors);
        if (!read)
            continue;
        // Different keys can meet in one accessor: "qb.title" and "qb_title" both give qbTitle.
        // The second is reported here but still added.
        if (!accessors.insert(read->accessor).second)
            errors.add(where + ": key \"" + key + "\" gives the accessor " + read->accessor + " a second time");
        table.keys.push_back(std::move(*read));
    }
    std::sort(table.keys.begin(), table.keys.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    return table;
}

} // namespace

std::vector<FeatureTable> readFeatureTables(
    const fs::path &dir, const std::vector<std::string> &languages, const BuildValues &values, Errors &errors)
{
    std::vector<FeatureTable> tables;
    std::vector<fs::path> files;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened yields no entries instead of an exception, and the
    // test after the loop reports it. Subfolders are not entered.
    for (const auto &entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    if (ec) {
        errors.add(dir.string() + ": cannot be listed: " + ec.message());
        return tables;
    }
    // The order of a directory listing is unspecified; sorting keeps the tables and the errors in
    // the same order from run to run.
    std::sort(files.begin(), files.end());
    for (const auto &file : files)
        if (auto table = readTable(file, languages, values, errors))
            tables.push_back(std::move(*table));
    return tables;
}

} // namespace l10n_gen
