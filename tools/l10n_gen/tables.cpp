/*
 * Builds the catalogue from one folder: first the schema, which fixes the messages and their
 * order, then the language tables, each read against it. English goes through readLanguage before
 * the others and fills a Reference that they are compared with. Index i means messages[i] in a
 * language's texts and in the Reference alike, so a text that fails leaves an empty entry, not a
 * gap. scanText turns a written text into its stored form and lists its placeholders for the
 * comparison. Reading goes on past most errors to report many at once, so the result is fit for
 * use only when Errors is empty.
 */
#include "tables.h"

#include "reading.h"

#include <algorithm>
#include <optional>
#include <regex>

namespace l10n_gen {

namespace {

namespace fs = std::filesystem;

// Names are matched exactly, case included; the caller reports an unknown one.
std::optional<Kind> kindNamed(const std::string &name)
{
    if (name == "text")
        return Kind::Text;
    if (name == "int")
        return Kind::Int;
    if (name == "time")
        return Kind::Time;
    if (name == "count")
        return Kind::Count;
    return std::nullopt;
}

std::vector<Message> readSchema(const fs::path &file, Errors &errors)
{
    std::vector<Message> messages;
    const auto schema = readJson(file, errors);
    if (!schema)
        return messages;
    if (!schema->is_object()) {
        errors.add(file.string() + ": must be an object of sections");
        return messages;
    }
    // This set spans all sections. readJson finds a key repeated within one object, but not the
    // same key under two sections, which would give two messages with one name.
    std::set<std::string> keys;
    for (const auto &[section, entries] : schema->items()) {
        if (!entries.is_object()) {
            errors.add(file.string() + ": section \"" + section + "\" must be an object of keys");
            continue;
        }
        for (const auto &[key, params] : entries.items()) {
            const std::string where = file.string() + ": key \"" + key + "\"";
            // A bad or repeated name is reported but the message is kept, so the language tables
            // are not blamed as well for a key the schema does list.
            if (!isIdentifier(key))
                errors.add(where + " is not a usable name (lowerCamel ASCII, not a C++ keyword)");
            if (!keys.insert(key).second)
                errors.add(where + " is listed twice");
            if (!params.is_object()) {
                errors.add(where + ": values must be an object of name: kind");
                continue;
            }
            Message message { key, section, {}, -1 };
            for (const auto &[name, kind] : params.items()) {
                std::optional<Kind> parsed;
                if (kind.is_string())
                    parsed = kindNamed(kind.get<std::string>());
                if (!isIdentifier(name))
                    errors.add(where + ": value name \"" + name + "\" is not a usable name");
                if (!parsed) {
                    errors.add(where + ": value \"" + name + "\" must be of kind text, int, count or time");
                    continue;
                }
                if (*parsed == Kind::Count) {
                    if (message.countParam >= 0)
                        errors.add(where + " has more than one count; one number picks the plural form");
                    // The index is taken before the value is added and counts from 0: for { name:
                    // text, n: count } it is 1, while the texts write that value as {2}.
                    message.countParam = int(message.params.size());
                }
                message.params.push_back({ name, *parsed });
            }
            // The limit comes from the stored form: plain slots take the characters 1 to 4 and
            // padded ones 5 to 8. A fifth value would be stored as 5, which already means {1:00}.
            // Raising it means changing kPaddedSlot too.
            if (message.params.size() > 4)
                errors.add(where + " takes more than 4 values; placeholders go from {1} to {4}");
            messages.push_back(std::move(message));
        }
    }
    if (messages.empty())
        errors.add(file.string() + ": has no keys");
    return messages;
}

bool isNumber(Kind kind)
{
    return kind == Kind::Int || kind == Kind::Count;
}

// A text split into what the check compares ({1}, {downloadPage}, …) and the
// form the generated code stores.
struct ScannedText {
    std::vector<std::string> placeholders; // sorted, so that order does not matter
    std::string stored;
};

// Walks the text from brace to brace, copying what lies between. Returns nothing if any
// placeholder is wrong, but goes on to the end first so that all of them are reported.
std::optional<ScannedText> scanText(const std::string &text, const Message &message, const BuildValues &values,
    const std::string &where, Errors &errors)
{
    // {n:00} shows a number with at least two digits ("07.03" rather than "7.3").
    static const std::regex slot("\\{([0-9]+)(:00)?\\}");
    static const std::regex named("\\{([A-Za-z][A-Za-z0-9]*)\\}");
    ScannedText scanned;
    bool ok = true;
    // This has to come before the scan: the characters 1 to 8 stand for values in the stored form,
    // so one written in the text would later be taken for a slot.
    if (hasControlCharacter(text)) {
        errors.add(where + ": contains a control character other than a line break");
        return std::nullopt;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        if (open == std::string::npos) {
            scanned.stored += text.substr(pos);
            break;
        }
        scanned.stored += text.substr(pos, open - pos);
        const size_t close = text.find('}', open);
        std::smatch match;
        // Without a closing brace the candidate is empty, which neither pattern matches, so the
        // brace ends up as plain text.
        const std::string candidate = close == std::string::npos ? std::string() : text.substr(open, close - open + 1);
        if (std::regex_match(candidate, match, slot)) {
            // Cutting the number to three digits keeps stoul from throwing on a huge one:
            // {99999999999999999999} is read as 999, which is still out of range and refused
            // below.
            const auto index = std::stoul(match[1].str().substr(0, 3));
            const bool padded = match[2].matched;
            if (index < 1 || index > message.params.size()) {
                errors.add(where + ": placeholder " + candidate + " but the key takes "
                    + std::to_string(message.params.size()) + " value(s)");
                ok = false;
            } else if (padded && !isNumber(message.params[index - 1].kind)) {
                errors.add(where + ": " + candidate + " pads with zeros, but value {" + std::to_string(index)
                    + "} is no number");
                ok = false;
            } else {
                // With kPaddedSlot at 4, {2} is stored as the character 2 and {2:00} as the
                // character 6.
                scanned.stored += static_cast<char>(padded ? index + kPaddedSlot : index);
            }
            // How a value is shown is each language's choice; which values it shows is not.
            scanned.placeholders.push_back("{" + match[1].str() + "}");
            pos = close + 1;
        } else if (std::regex_match(candidate, match, named)) {
            const auto value = values.find(match[1].str());
            if (value == values.end()) {
                errors.add(where + ": " + candidate + " is not a build value");
                ok = false;
            } else {
                // The value goes straight to the stored text and the scan continues in the written
                // one, so braces inside a build value are not read as placeholders.
                scanned.stored += value->second;
            }
            scanned.placeholders.push_back(candidate);
            pos = close + 1;
        } else {
            // Just the brace is consumed, so a placeholder behind it is still found: in "{ {1}"
            // the first candidate is "{ {1}", which matches nothing, and the next one is "{1}".
            scanned.stored += '{';
            pos = open + 1;
        }
    }
    // Sorting lets a language order its values freely. Repeats are kept, so a text that shows {1}
    // twice does not equal one that shows it once.
    std::sort(scanned.placeholders.begin(), scanned.placeholders.end());
    if (!ok)
        return std::nullopt;
    return scanned;
}

// A table that parsed as JSON but whose shape is still unchecked.
struct RawLanguage {
    std::string code;
    fs::path file;
    Json table;
};

std::vector<RawLanguage> readLanguageFiles(const fs::path &dir, Errors &errors)
{
    static const std::regex codeForm("[a-z]{2}");
    std::vector<RawLanguage> languages;
    // With an error code the iterator does not throw when the folder cannot be opened; the loop
    // then has no entries and the error is reported after it.
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        const auto name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.path().extension() != ".json" || name == "schema.json")
            continue;
        const auto code = entry.path().stem().string();
        if (!std::regex_match(code, codeForm)) {
            errors.add(entry.path().string() + ": a table is named by its two-letter language code");
            continue;
        }
        // A table that cannot be parsed is left out here, its error already added by readJson.
        if (auto table = readJson(entry.path(), errors))
            languages.push_back({ code, entry.path(), std::move(*table) });
    }
    if (ec)
        errors.add(dir.string() + ": cannot be listed: " + ec.message());
    // A folder is listed in no particular order, so sorting by code keeps the result the same from
    // one machine to another.
    std::sort(languages.begin(), languages.end(), [](const auto &a, const auto &b) { return a.code < b.code; });
    return languages;
}

// Checks a table's shape and returns its texts object, or null when unusable.
const Json *textsOf(const RawLanguage &raw, Errors &errors)
{
    const auto where = raw.file.string();
    if (!raw.table.is_object()) {
        errors.add(where + ": must be an object with \"texts\"");
        return nullptr;
    }
    for (const auto &[name, value] : raw.table.items()) {
        if (name != "texts" && name != "untranslated")
            errors.add(where + ": unknown entry \"" + name + "\" (expected texts and untranslated)");
    }
    const auto texts = raw.table.find("texts");
    if (texts == raw.table.end() || !texts->is_object()) {
        errors.add(where + ": \"texts\" must be an object from key to text");
        return nullptr;
    }
    // The pointer leads into raw.table, so raw must outlive it and stay unchanged while it is
    // used.
    return &*texts;
}

std::set<std::string> readUntranslated(const RawLanguage &raw, const std::vector<Message> &messages, Errors &errors)
{
    std::set<std::string> keys;
    const auto list = raw.table.find("untranslated");
    // The list is optional: a table without it claims that all its texts are translated.
    if (list == raw.table.end())
        return keys;
    const auto where = raw.file.string() + ": \"untranslated\"";
    if (!list->is_array()) {
        errors.add(where + " must be a list of keys");
        return keys;
    }
    for (const auto &item : *list) {
        if (!item.is_string()) {
            errors.add(where + " must hold keys only");
            continue;
        }
        const auto key = item.get<std::string>();
        const bool known = std::any_of(messages.begin(), messages.end(), [&](const auto &m) { return m.key == key; });
        if (!known)
            errors.add(where + " names \"" + key + "\", which is not a key");
        else if (!keys.insert(key).second)
            errors.add(where + " names \"" + key + "\" twice");
    }
    if (raw.code == "en" && !keys.empty())
        errors.add(where + ": English is the reference and cannot be untranslated");
    return keys;
}

// English source texts (their general form) and placeholders, the reference
// for every language.
struct Reference {
    // Both lists follow the order of the messages, with an empty entry for a text that could not
    // be read.
    std::vector<std::string> source;
    std::vector<std::vector<std::string>> placeholders;
};

// The placeholders a form must show: those of English's general form, less the
// count where the form stands for one number only and may spell it out.
std::vector<std::string> expectedPlaceholders(
    const std::vector<std::string> &reference, const Message &message, const PluralForm *form)
{
    // The count stays required for an uncounted text, which has no form, and for a form that
    // covers several numbers, where leaving it out would hide which number is meant.
    if (!form || !form->singleNumber || message.countParam < 0)
        return reference;
    std::vector<std::string> out = reference;
    // countParam counts from 0 and placeholders from 1, so a countParam of 0 is "{1}". Removing it
    // leaves the rest sorted, as the comparison needs.
    const auto count = "{" + std::to_string(message.countParam + 1) + "}";
    out.erase(std::remove(out.begin(), out.end(), count), out.end());
    return out;
}

// A form for a single number may spell the count out but need not: against a reference of {1} {2}
// with {1} as the count, it may show {2} or {1} {2}. Other forms must match the reference exactly.
bool sameOrWithoutCount(const std::vector<std::string> &found, const std::vector<std::string> &reference,
    const Message &message, const PluralForm *form)
{
    return found == reference || found == expectedPlaceholders(reference, message, form);
}

// English is read with asReference set and reference null, the other languages the other way
// round. The first case fills the Reference and the second compares with it.
Language readLanguage(const RawLanguage &raw, const std::vector<Message> &messages, const BuildValues &values,
    const Reference *reference, Reference *asReference, Errors &errors)
{
    Language language { raw.code, {}, {} };
    const Json *texts = textsOf(raw, errors);
    const PluralRules *rules = pluralRules(raw.code);
    if (!rules)
        errors.add(
            raw.file.string() + ": there are no plural rules for \"" + raw.code + "\" (tools/l10n_gen/plural.cpp)");
    // Both problems are reported before giving up, and the language comes back without texts.
    if (!texts || !rules)
        return language;
    language.untranslated = readUntranslated(raw, messages, errors);
    const auto where = raw.file.string();
    std::set<std::string> known;
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto &message = messages[i];
        const bool counted = message.countParam >= 0;
        // The key is noted before its text is looked at, so that a broken text is not also
        // reported as a key outside the schema.
        known.insert(message.key);
        const auto keyWhere = where + ": key \"" + message.key + "\"";
        const auto text = texts->find(message.key);
        if (text == texts->end()) {
            errors.add(keyWhere + " is missing");
            // One empty form holds the message's place, so that later texts keep the index of
            // their message.
            language.texts.emplace_back(1);
            if (asReference) {
                asReference->source.emplace_back();
                asReference->placeholders.emplace_back();
            }
            continue;
        }
        const auto sources = readForms(*text, counted, *rules, keyWhere, errors);
        if (!sources) {
            language.texts.emplace_back(1);
            if (asReference) {
                asReference->source.emplace_back();
                asReference->placeholders.emplace_back();
            }
            continue;
        }
        Forms stored;
        // An empty optional marks a form that failed to scan, which is different from a form that
        // shows no values.
        std::vector<std::optional<std::vector<std::string>>> shown; // each form's placeholders
        for (size_t f = 0; f < sources->size(); ++f) {
            // This index is sound because readForms returns the forms of a counted text complete
            // and in the order of the rules.
            const auto formWhere = counted ? keyWhere + " (" + rules->forms[f].name + ")" : keyWhere;
            for (const std::string &problem : rightToLeftProblems(raw.code, (*sources)[f]))
                errors.add(formWhere + problem);
            auto scanned = scanText((*sources)[f], message, values, formWhere, errors);
            stored.push_back(scanned ? scanned->stored : std::string());
            shown.push_back(scanned ? std::optional(scanned->placeholders) : std::nullopt);
        }
        // Every form shows the values of English's general form; one that stands
        // for a single number may leave the count out.
        const auto &general
            = reference ? reference->placeholders[i] : shown.back().value_or(std::vector<std::string>());
        for (size_t f = 0; f < shown.size(); ++f) {
            const PluralForm *form = counted ? &rules->forms[f] : nullptr;
            // A form that failed already has its error. In English the last form is itself the
            // general one, so comparing it would compare it with itself.
            if (!shown[f] || (!reference && f + 1 == shown.size()))
                continue;
            if (!sameOrWithoutCount(*shown[f], general, message, form))
                errors.add(keyWhere + (counted ? " (" + form->name + ")" : std::string())
                    + ": placeholders differ from "
                    + (reference ? std::string("English") : std::string("the form \"other\"")) + " ("
                    + joinedPlaceholders(*shown[f]) + " against " + joinedPlaceholders(general) + ")");
        }
        if (asReference) {
            // The text is kept as written, not as stored, because the untranslated check below
            // compares written texts.
            asReference->source.push_back(sources->back());
            asReference->placeholders.push_back(general);
            // Asking this of English is enough, as the other languages must show the same values.
            // With two values and a general form that shows only {1}, {2} is reported. A general
            // form that failed to scan is skipped, since its placeholders are unknown.
            for (size_t n = 1; shown.back() && n <= message.params.size(); ++n) {
                const auto slot = "{" + std::to_string(n) + "}";
                if (std::find(general.begin(), general.end(), slot) == general.end())
                    errors.add(keyWhere + " never shows value " + slot);
            }
        }
        // A key listed as untranslated must still hold the English text in its general form, so
        // the list cannot go on naming a key that has been translated.
        if (reference && language.untranslated.count(message.key) && sources->back() != reference->source[i])
            errors.add(keyWhere
                + " is listed as untranslated but differs from English; "
                  "remove it from \"untranslated\" once translated");
        language.texts.push_back(std::move(stored));
    }
    // The loop above finds keys the table lacks; this one finds keys it has beyond the schema.
    for (const auto &[key, text] : texts->items()) {
        if (!known.count(key))
            errors.add(where + ": key \"" + key + "\" is not in the schema");
    }
    return language;
}

} // namespace

Catalogue readCatalogue(const fs::path &dir, const BuildValues &values, Errors &errors)
{
    Catalogue catalogue;
    // Build values are inserted into stored texts unchanged, where the characters 1 to 8 mean
    // slots. A line break, which a text may hold, is refused here as well.
    for (const auto &[name, value] : values) {
        for (unsigned char c : value)
            if (c < 0x20)
                errors.add("build value \"" + name + "\" contains a control character");
    }
    catalogue.messages = readSchema(dir / "schema.json", errors);
    auto raw = readLanguageFiles(dir, errors);
    const auto english
        = std::find_if(raw.begin(), raw.end(), [](const RawLanguage &language) { return language.code == "en"; });
    // Without English there is nothing to compare with, so the catalogue returns with its messages
    // and no languages.
    if (english == raw.end()) {
        errors.add(dir.string() + ": there is no English table (en.json), the reference for the others");
        return catalogue;
    }
    Reference reference;
    // English is read ahead of the loop because languages that sort before it, such as "ar", need
    // the finished Reference too.
    const Language en = readLanguage(*english, catalogue.messages, values, nullptr, &reference, errors);
    // The loop keeps the order by code. English is added from the copy already read, since reading
    // it again would report its errors twice.
    for (const auto &language : raw) {
        if (language.code == "en")
            catalogue.languages.push_back(en);
        else
            catalogue.languages.push_back(
                readLanguage(language, catalogue.messages, values, &reference, nullptr, errors));
    }
    return catalogue;
}

} // namespace l10n_gen
