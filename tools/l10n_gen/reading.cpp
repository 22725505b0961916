/*
 * Parses JSON files for the table readers and judges single names and texts before they reach the
 * generator. readJson and readForms add what they find wrong to the caller's Errors and return no
 * value when the input cannot be used, whereas the text checks just return a verdict, so that the
 * caller can say where the text stands. The right-to-left checks act on Arabic ("ar") alone; two
 * of them search the UTF-8 bytes and the third walks decoded code points. rightToLeftProblems runs
 * all three over one text.
 */
#include "reading.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace l10n_gen {

namespace fs = std::filesystem;

namespace {

// Names that cannot be a key or a parameter: C++ keywords a lowerCamel word can
// spell, and the members the catalogue class has besides its messages.
const std::set<std::string> &reservedNames()
{
    // Keywords with an underscore, such as static_cast, need no entry, because the pattern in
    // isIdentifier admits no underscore.
    static const std::set<std::string> names = { "alignas", "alignof", "and", "asm", "auto", "bitand", "bitor", "bool",
        "break", "case", "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
        "continue", "decltype", "default", "delete", "do", "double", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
        "noexcept", "not", "nullptr", "operator", "or", "private", "protected", "public", "register", "requires",
        "return", "short", "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try",
        "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
        // members of the generated classes
        "localeName", "text", "fill", "form", "messageCount", "table" };
    return names;
}

} // namespace

std::optional<Json> readJson(const fs::path &file, Errors &errors)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.add(file.string() + ": cannot be read");
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // One set of keys per object that is still open, the innermost last. {"a":{"x":1},"b":{"x":2}}
    // therefore passes, since the set holding the first "x" is popped before the second object
    // opens.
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
        // True tells the parser to keep the value; the callback watches the keys and filters
        // nothing.
        return true;
    };
    try {
        Json value = Json::parse(buffer.str(), callback);
        // A repeated key does not stop the parse, so the value is still returned and the error
        // list alone shows that the file was refused. When the parse throws, just the syntax error
        // is reported.
        for (const auto &key : duplicates)
            errors.add(file.string() + ": key \"" + key + "\" is written twice");
        return value;
    } catch (const Json::exception &e) {
        errors.add(file.string() + ": not valid JSON: " + e.what());
        return std::nullopt;
    }
}

bool isIdentifier(const std::string &name)
{
    static const std::regex form("[a-z][A-Za-z0-9]*");
    return std::regex_match(name, form) && !reservedNames().count(name);
}

bool hasControlCharacter(const std::string &text)
{
    // The bytes are read as unsigned because a plain char may be signed: the bytes of a UTF-8
    // letter, 0x80 and up, would then be negative and count as below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 && c != '\n')
            return true;
    return false;
}

bool lacksDirectionMark(const std::string &language, const std::string &text)
{
    // Text in another language and empty text have nothing to judge. A text without Arabic letters
    // passes too, at the end, since it has no right-to-left words to put in the wrong order.
    if (language != "ar" || text.empty())
        return false;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    // A value in its isolate (U+2068) is a value all the same.
    if (!std::isalpha(first) && first != '{' && text.rfind("\u2068", 0) != 0)
        return false;
    // Arabic letters (U+0600–U+06FF) begin with the bytes D8 to DB in UTF-8.
    return std::any_of(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes lie between 0x80 and 0xBF, so a byte from D8 to DB can only
        // begin a character and no decoding is needed.
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xD8 && b <= 0xDB;
    });
}

bool splitsPercent(const std::string &language, const std::string &text)
{
    if (language != "ar")
        return false;
    static const std::string isolate = "\u2068", popIsolate = "\u2069";
    // Both the ASCII sign and the Arabic percent sign (U+066A) are looked for.
    for (const std::string &sign : { std::string("%"), std::string("\u066A") }) {
        if (text.find("}" + popIsolate + sign) != std::string::npos)
            return true; // the value's isolate closes before its sign
        const std::string after = "}" + sign;
        for (size_t at = text.find(after); at != std::string::npos; at = text.find(after, at + 1)) {
            const size_t open = text.rfind('{', at);
            // The isolate must stand directly before the value's opening brace. The size test
            // comes first because the subtraction would wrap around for a value near the start: in
            // "{1}%" the brace is at 0, less than the three bytes of U+2068, so the text is
            // reported.
            const bool opened = open != std::string::npos && open >= isolate.size()
                && text.compare(open - isolate.size(), isolate.size(), isolate) == 0;
            // At the end of the text the position equals the text's size, which compare allows; it
            // then compares nothing with the mark and finds them unequal.
            const bool closed = text.compare(at + after.size(), popIsolate.size(), popIsolate) == 0;
            if (!opened || !closed)
                return true;
        }
    }
    return false;
}

namespace {

// The code points of a UTF-8 text, each with the byte it begins at; a byte
// that begins no sequence stands for itself.
std::vector<std::pair<char32_t, size_t>> codePoints(const std::string &text)
{
    std::vector<std::pair<char32_t, size_t>> out;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte tells the length of the sequence. A stray continuation byte (0x80 to 0xBF)
        // falls through to length 1, so the loop always moves on.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The mask keeps the payload bits of the lead byte: five, four or three for lengths 2, 3
        // and 4. U+2068 is E2 81 A8: E2 gives 2, then 2 << 6 | 1 is 0x81, then 0x81 << 6 | 0x28 is
        // 0x2068.
        char32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t i = 1; i < length && at + i < text.size(); ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        out.emplace_back(cp, at);
        at += length;
    }
    return out;
}

bool isArabicLetter(char32_t c)
{
    // The ranges leave out the Arabic digits (U+0660 to U+0669, U+06F0 to U+06F9) and the percent
    // sign U+066A, so numbers alone do not count as Arabic words.
    return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3 && c != 0x0670) || c == 0x06D5
        || (c >= 0x06EE && c <= 0x06EF) || (c >= 0x06FA && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF)
        || (c >= 0xFE70 && c <= 0xFEFC);
}

} // namespace

std::optional<std::string> valueOutsideIsolate(const std::string &language, const std::string &text)
{
    if (language != "ar")
        return std::nullopt;
    static const std::regex value("^\\{([0-9]+(:00)?|[A-Za-z][A-Za-z0-9]*)\\}");
    const auto points = codePoints(text);
    if (std::none_of(points.begin(), points.end(), [](const auto &p) { return isArabicLetter(p.first); }))
        return std::nullopt; // no Arabic words for a value to meet
    // The two variables below describe the outermost open isolate: they are reset when the depth
    // leaves 0 and judged when it returns to 0, because the Arabic word may come after the value.
    int depth = 0;
    bool arabicInside = false;
    std::optional<std::string> valueInside;
    for (const auto &[cp, at] : points) {
        if (cp >= 0x2066 && cp <= 0x2068) { // an isolate opens (LRI, RLI, FSI)
            if (depth++ == 0) {
                arabicInside = false;
                valueInside.reset();
            }
        } else if (cp == 0x2069 && depth > 0) {
            if (--depth == 0 && arabicInside && valueInside)
                return valueInside; // isolated together with the words it should stand apart from
        } else if (isArabicLetter(cp)) {
            arabicInside = arabicInside || depth > 0;
        } else if (cp == '{') {
            std::smatch match;
            // The pattern is tied to the start of the string, so it has to be given the text from
            // this brace on. A brace that begins no value is passed over as plain text.
            const std::string rest = text.substr(at);
            if (!std::regex_search(rest, match, value))
                continue;
            if (depth == 0)
                return match.str();
            if (!valueInside)
                valueInside = match.str();
        }
    }
    // Without its closing mark the isolate runs on to the end of the text, so a value in it is
    // reported even if no Arabic letter stands inside.
    if (depth > 0 && valueInside)
        return valueInside; // an isolate never closed
    return std::nullopt;
}

std::vector<std::string> rightToLeftProblems(const std::string &language, const std::string &text)
{
    // One text can break several rules, and each check adds its own message. The messages begin
    // with a space because the caller puts the location directly before them.
    std::vector<std::string> problems;
    if (lacksDirectionMark(language, text))
        problems.push_back(" begins left to right: start it with a right-to-left mark (U+200F)");
    if (splitsPercent(language, text))
        problems.push_back(" splits a number from its percent sign: write it as U+2068 {n}% U+2069");
    if (const auto value = valueOutsideIsolate(language, text))
        problems.push_back(" puts " + *value + " among Arabic words without an isolate of its own: write U+2068 "
            + *value + " U+2069");
    return problems;
}

std::string joinedPlaceholders(const std::vector<std::string> &placeholders)
{
    if (placeholders.empty())
        return "none";
    std::string out;
    for (const auto &p : placeholders)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

std::optional<Forms> readForms(
    const Json &value, bool counted, const PluralRules &rules, const std::string &where, Errors &errors)
{
    if (value.is_string()) {
        // A plain string is enough for a counted text when the language has a single form, as
        // there is nothing to choose between.
        if (counted && rules.forms.size() > 1) {
            std::string names;
            for (const auto &form : rules.forms)
                names += (names.empty() ? "" : ", ") + form.name;
            errors.add(where + " is counted: give an object with the forms " + names);
            return std::nullopt;
        }
        return Forms { value.get<std::string>() };
    }
    if (!value.is_object() || !counted) {
        errors.add(where + (counted ? " must be a text or an object of plural forms" : " must be a text"));
        return std::nullopt;
    }
    Forms forms;
    bool ok = true;
    // The forms are collected in the order of the rules, not of the file, so that index f here is
    // rules.forms[f] for the caller.
    for (const auto &form : rules.forms) {
        const auto text = value.find(form.name);
        if (text == value.end()) {
            errors.add(where + " lacks the plural form \"" + form.name + "\" that " + rules.language + " needs");
            ok = false;
        } else if (!text->is_string()) {
            errors.add(where + ": plural form \"" + form.name + "\" must be a text");
            ok = false;
        } else {
            forms.push_back(text->get<std::string>());
        }
    }
    // The loop above finds forms that are missing; this one finds those the language does not
    // have.
    for (const auto &item : value.items()) {
        // A named local, not a structured binding: clang before 16 cannot
        // capture a binding in a lambda, and the fuzz build uses clang.
        const std::string name = item.key();
        const bool known = std::any_of(
            rules.forms.begin(), rules.forms.end(), [&](const PluralForm &form) { return form.name == name; });
        if (!known) {
            errors.add(where + ": " + rules.language + " has no plural form \"" + name + "\"");
            ok = false;
        }
    }
    // A missing form would shift the ones after it to the wrong index, so a partial list is not
    // returned. The check waits until here so that one run reports all the problems of the text.
    if (!ok)
        return std::nullopt;
    return forms;
}

} // namespace l10n_gen
