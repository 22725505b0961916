/*
 * Collects the C++ sources under a directory, blanks their comments, and searches each one for
 * calls of the lookups that the feature tables declare. The first argument of a call is cut out as
 * text, and each string literal in it becomes a regular expression that at least one key of the
 * table must match in full. This works on text without parsing C++, so an argument holding no
 * literal passes unchecked. Problems are added to the shared error list and the scan goes on, so
 * one run reports them together.
 */
#include "key_check.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace l10n_gen {

namespace {

namespace fs = std::filesystem;

// The source with its comments blanked (line breaks kept, so lines still count).
std::string withoutComments(const std::string &source)
{
    std::string out = source;
    size_t i = 0;
    while (i < out.size()) {
        if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i++];
            while (i < out.size() && out[i] != quote && out[i] != '\n')
                i += out[i] == '\\' ? 2 : 1;
            ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const size_t end = out.find("*/", i + 2);
            // A block comment that is never closed is blanked to the end of the source.
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

// The first argument of the call whose "(" is at `open`: up to the first
// comma or closing parenthesis outside brackets and literals.
std::string firstArgument(const std::string &source, size_t open)
{
    int depth = 0;
    size_t i = open + 1;
    for (; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '"' || c == '\'') {
            for (++i; i < source.size() && source[i] != c; ++i)
                if (source[i] == '\\')
                    ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // The value before the decrement is tested: at depth 0 this bracket closes the call
            // itself. In `f(g("a", x), n)` the comma after "a" is at depth 1, so the argument is
            // `g("a", x)`.
            if (depth-- == 0)
                break;
        } else if (c == ',' && depth == 0) {
            break;
        } else if (c == ';') {
            // Ends the argument at any depth, so unbalanced brackets cannot run on into later
            // statements.
            break;
        }
    }
    return source.substr(open + 1, i - open - 1);
}

// Makes a key's own characters literal in a pattern: "shots.new" becomes "shots\.new", whose dot
// no longer matches any character.
std::string escaped(const std::string &text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// What keys a literal in the argument allows, as a pattern over the whole key.
std::regex keyPattern(const std::string &argument, size_t literalBegin, size_t literalEnd, const std::string &text)
{
    static const std::regex wrapperOpen(
        R"((QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8)\s*\(\s*$)");
    static const std::regex wrapperClose(R"(^\s*\))");
    std::string before = argument.substr(0, literalBegin);
    std::string after = argument.substr(literalEnd);
    std::smatch match;
    // For `QStringLiteral("shots.") + state` the wrapper has to go first, or the character after
    // the literal would be ")" and the "+" would be missed.
    if (std::regex_search(before, match, wrapperOpen) && std::regex_search(after, wrapperClose)) {
        before = match.prefix().str();
        after = after.substr(after.find(')') + 1);
    }
    auto lastChar = [](const std::string &s) {
        const auto at = s.find_last_not_of(" \t\n");
        return at == std::string::npos ? '\0' : s[at];
    };
    auto firstChar = [](const std::string &s) {
        const auto at = s.find_first_not_of(" \t\n");
        return at == std::string::npos ? '\0' : s[at];
    };
    const bool joinedBefore = lastChar(before) == '+';
    const bool joinedAfter = firstChar(after) == '+';
    // "%1" is filled in later (QString::arg): any text may stand there.
    static const std::regex arg("%[0-9]");
    // Escaping comes first, since it would otherwise turn the inserted ".*" into literal
    // characters; it leaves "%1" intact.
    const std::string pattern = std::regex_replace(escaped(text), arg, ".*");
    // `"shots." + state` gives "shots\..*", which accepts any key starting with "shots.".
    return std::regex((joinedBefore ? ".*" : "") + pattern + (joinedAfter ? ".*" : ""));
}

void checkFile(
    const fs::path &file, const std::string &relative, const std::vector<FeatureTable> &tables, Errors &errors)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string source = withoutComments(buffer.str());
    static const std::regex literal(R"re((?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)")re");
    for (const auto &table : tables) {
        for (const auto &lookup : table.lookups) {
            // An empty `in` applies the lookup to every file. Two tables sharing a call name need
            // it to tell them apart, or a literal is checked against both.
            if (!lookup.in.empty() && lookup.in != relative)
                continue;
            // The character before the name must not continue an identifier or be ":", "." or ">",
            // so `x.name(` and `A::name(` are not taken for the lookup.
            const std::regex call("(^|[^A-Za-z0-9_:.>])" + lookup.call + "\\s*\\(");
            for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator();
                 ++it) {
                // The match may include the character before the name, but its last one is always
                // the "(".
                const size_t open = size_t(it->position() + it->length() - 1);
                const std::string argument = firstArgument(source, open);
                for (auto lit = std::sregex_iterator(argument.begin(), argument.end(), literal);
                     lit != std::sregex_iterator(); ++lit) {
                    const std::string text = (*lit)[1].str();
                    const std::regex pattern
                        = keyPattern(argument, size_t(lit->position()), size_t(lit->position() + lit->length()), text);
                    const bool found = std::any_of(table.keys.begin(), table.keys.end(),
                        [&](const FeatureKey &key) { return std::regex_match(key.key, pattern); });
                    if (!found) {
                        // Counting in the blanked source gives the real line, because blanking
                        // keeps every line break.
                        const auto line = 1 + std::count(source.begin(), source.begin() + long(open), '\n');
                        errors.add("app/" + relative + ":" + std::to_string(line) + ": " + lookup.call + "(\"" + text
                            + "\"): the table " + table.name + " (" + table.file.filename().string()
                            + ") has no such key");
                    }
                }
            }
        }
    }
}

} // namespace

void checkKeysInSources(const fs::path &sourceDir, const std::vector<FeatureTable> &tables, Errors &errors)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(sourceDir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto ext = it->path().extension();
        if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
            files.push_back(it->path());
    }
    // A listing error ends the loop above with `ec` still set; files found before it are scanned
    // all the same.
    if (ec)
        errors.add(sourceDir.string() + ": cannot be listed: " + ec.message());
    // Directory order is unspecified, so sorting keeps the order of the errors stable between
    // runs.
    std::sort(files.begin(), files.end());
    // A lookup tied to a missing file would match no source and silently check nothing, so it is
    // an error itself.
    for (const auto &table : tables)
        for (const auto &lookup : table.lookups)
            if (!lookup.in.empty() && !fs::exists(sourceDir / lookup.in))
                errors.add(
                    table.file.string() + ": lookup " + lookup.call + " is in " + lookup.in + ", which does not exist");
    // The generic form uses forward slashes on every platform, as the comparison with `lookup.in`
    // needs.
    for (const auto &file : files)
        checkFile(file, fs::relative(file, sourceDir).generic_string(), tables, errors);
}

} // namespace l10n_gen
