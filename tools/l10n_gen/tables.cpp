#include "tables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace l10n_gen {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Names that cannot be a key or a parameter: C++ keywords a lowerCamel word can
// spell, and the members the catalogue class has besides its messages.
const std::set<std::string> &reservedNames()
{
    static const std::set<std::string> names = { "alignas", "alignof", "and", "asm", "auto", "bitand", "bitor", "bool",
        "break", "case", "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
        "continue", "decltype", "default", "delete", "do", "double", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
        "noexcept", "not", "nullptr", "operator", "or", "private", "protected", "public", "register", "requires",
        "return", "short", "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try",
        "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
        // members of the generated class
        "localeName", "text", "fill", "messageCount" };
    return names;
}

bool isIdentifier(const std::string &name)
{
    static const std::regex form("[a-z][A-Za-z0-9]*");
    return std::regex_match(name, form) && !reservedNames().count(name);
}

std::optional<Kind> kindNamed(const std::string &name)
{
    if (name == "text")
        return Kind::Text;
    if (name == "int")
        return Kind::Int;
    if (name == "time")
        return Kind::Time;
    return std::nullopt;
}

// Parses a file as JSON, keeping key order; a key written twice in one object is
// an error (the second text would silently win otherwise).
std::optional<Json> readJson(const fs::path &file, Errors &errors)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.add(file.string() + ": cannot be read");
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::vector<std::set<std::string>> seen;
    std::vector<std::string> duplicates;
    auto callback = [&](int, Json::parse_event_t event, Json &parsed) {
        if (event == Json::parse_event_t::object_start)
            seen.emplace_back();
        else if (event == Json::parse_event_t::object_end && !seen.empty())
            seen.pop_back();
        else if (event == Json::parse_event_t::key && !seen.empty()) {
            const auto key = parsed.get<std::string>();
            if (!seen.back().insert(key).second)
                duplicates.push_back(key);
        }
        return true;
    };
    try {
        Json value = Json::parse(buffer.str(), callback);
        for (const auto &key : duplicates)
            errors.add(file.string() + ": key \"" + key + "\" is written twice");
        return value;
    } catch (const Json::exception &e) {
        errors.add(file.string() + ": not valid JSON: " + e.what());
        return std::nullopt;
    }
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
    std::set<std::string> keys;
    for (const auto &[section, entries] : schema->items()) {
        if (!entries.is_object()) {
            errors.add(file.string() + ": section \"" + section + "\" must be an object of keys");
            continue;
        }
        for (const auto &[key, params] : entries.items()) {
            const std::string where = file.string() + ": key \"" + key + "\"";
            if (!isIdentifier(key))
                errors.add(where + " is not a usable name (lowerCamel ASCII, not a C++ keyword)");
            if (!keys.insert(key).second)
                errors.add(where + " is listed twice");
            if (!params.is_object()) {
                errors.add(where + ": values must be an object of name: kind");
                continue;
            }
            Message message { key, section, {} };
            for (const auto &[name, kind] : params.items()) {
                const auto parsed = kind.is_string() ? kindNamed(kind.get<std::string>()) : std::nullopt;
                if (!isIdentifier(name))
                    errors.add(where + ": value name \"" + name + "\" is not a usable name");
                if (!parsed)
                    errors.add(where + ": value \"" + name + "\" must be of kind text, int or time");
                else
                    message.params.push_back({ name, *parsed });
            }
            if (message.params.size() > 4)
                errors.add(where + " takes more than 4 values; placeholders go from {1} to {4}");
            messages.push_back(std::move(message));
        }
    }
    if (messages.empty())
        errors.add(file.string() + ": has no keys");
    return messages;
}

// A text split into what the check compares ({1}, {downloadPage}, …) and the
// form the generated code stores.
struct ScannedText {
    std::vector<std::string> placeholders; // sorted, so that order does not matter
    std::string stored;
};

std::optional<ScannedText> scanText(const std::string &text, const Message &message, const BuildValues &values,
    const std::string &where, Errors &errors)
{
    // {n:00} shows a number with at least two digits ("07.03" rather than "7.3").
    static const std::regex slot("\\{([0-9]+)(:00)?\\}");
    static const std::regex named("\\{([A-Za-z][A-Za-z0-9]*)\\}");
    ScannedText scanned;
    bool ok = true;
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\n') {
            errors.add(where + ": contains a control character other than a line break");
            return std::nullopt;
        }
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
        const std::string candidate = close == std::string::npos ? std::string() : text.substr(open, close - open + 1);
        if (std::regex_match(candidate, match, slot)) {
            const auto index = std::stoul(match[1].str().substr(0, 3));
            const bool padded = match[2].matched;
            if (index < 1 || index > message.params.size()) {
                errors.add(where + ": placeholder " + candidate + " but the key takes "
                    + std::to_string(message.params.size()) + " value(s)");
                ok = false;
            } else if (padded && message.params[index - 1].kind != Kind::Int) {
                errors.add(where + ": " + candidate + " pads with zeros, but value {" + std::to_string(index)
                    + "} is no number");
                ok = false;
            } else {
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
                scanned.stored += value->second;
            }
            scanned.placeholders.push_back(candidate);
            pos = close + 1;
        } else {
            scanned.stored += '{';
            pos = open + 1;
        }
    }
    std::sort(scanned.placeholders.begin(), scanned.placeholders.end());
    if (!ok)
        return std::nullopt;
    return scanned;
}

std::string joined(const std::vector<std::string> &placeholders)
{
    if (placeholders.empty())
        return "none";
    std::string out;
    for (const auto &p : placeholders)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

struct RawLanguage {
    std::string code;
    fs::path file;
    Json table;
};

std::vector<RawLanguage> readLanguageFiles(const fs::path &dir, Errors &errors)
{
    static const std::regex codeForm("[a-z]{2}");
    std::vector<RawLanguage> languages;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        const auto name = entry.path().filename().string();
        if (entry.path().extension() != ".json" || name == "schema.json")
            continue;
        const auto code = entry.path().stem().string();
        if (!std::regex_match(code, codeForm)) {
            errors.add(entry.path().string() + ": a table is named by its two-letter language code");
            continue;
        }
        if (auto table = readJson(entry.path(), errors))
            languages.push_back({ code, entry.path(), std::move(*table) });
    }
    if (ec)
        errors.add(dir.string() + ": cannot be listed: " + ec.message());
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
    return &*texts;
}

std::set<std::string> readUntranslated(const RawLanguage &raw, const std::vector<Message> &messages, Errors &errors)
{
    std::set<std::string> keys;
    const auto list = raw.table.find("untranslated");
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

// English source texts and their placeholders, the reference for every language.
struct Reference {
    std::vector<std::string> source;
    std::vector<std::vector<std::string>> placeholders;
};

Language readLanguage(const RawLanguage &raw, const std::vector<Message> &messages, const BuildValues &values,
    const Reference *reference, Reference *asReference, Errors &errors)
{
    Language language { raw.code, {}, {} };
    const Json *texts = textsOf(raw, errors);
    if (!texts)
        return language;
    language.untranslated = readUntranslated(raw, messages, errors);
    const auto where = raw.file.string();
    std::set<std::string> known;
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto &message = messages[i];
        known.insert(message.key);
        const auto keyWhere = where + ": key \"" + message.key + "\"";
        const auto text = texts->find(message.key);
        if (text == texts->end()) {
            errors.add(keyWhere + " is missing");
            language.texts.emplace_back();
            continue;
        }
        if (!text->is_string()) {
            errors.add(keyWhere + " must be a text");
            language.texts.emplace_back();
            continue;
        }
        const auto source = text->get<std::string>();
        auto scanned = scanText(source, message, values, keyWhere, errors);
        language.texts.push_back(scanned ? scanned->stored : std::string());
        if (asReference) {
            asReference->source.push_back(source);
            asReference->placeholders.push_back(scanned ? scanned->placeholders : std::vector<std::string>());
            for (size_t n = 1; scanned && n <= message.params.size(); ++n) {
                const auto slot = "{" + std::to_string(n) + "}";
                if (std::find(scanned->placeholders.begin(), scanned->placeholders.end(), slot)
                    == scanned->placeholders.end())
                    errors.add(keyWhere + " never shows value " + slot);
            }
        }
        if (reference && scanned && scanned->placeholders != reference->placeholders[i])
            errors.add(keyWhere + ": placeholders differ from English (" + joined(scanned->placeholders) + " against "
                + joined(reference->placeholders[i]) + ")");
        if (reference && language.untranslated.count(message.key) && source != reference->source[i])
            errors.add(keyWhere
                + " is listed as untranslated but differs from English; "
                  "remove it from \"untranslated\" once translated");
    }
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
    for (const auto &[name, value] : values) {
        for (unsigned char c : value)
            if (c < 0x20)
                errors.add("build value \"" + name + "\" contains a control character");
    }
    catalogue.messages = readSchema(dir / "schema.json", errors);
    auto raw = readLanguageFiles(dir, errors);
    const auto english
        = std::find_if(raw.begin(), raw.end(), [](const RawLanguage &language) { return language.code == "en"; });
    if (english == raw.end()) {
        errors.add(dir.string() + ": there is no English table (en.json), the reference for the others");
        return catalogue;
    }
    Reference reference;
    const Language en = readLanguage(*english, catalogue.messages, values, nullptr, &reference, errors);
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
