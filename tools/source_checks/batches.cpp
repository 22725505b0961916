// hvt_source_check batches: sources are compiled several to a unit, so two sources of one
// batch group must not both define the same name with internal linkage (a helper
// in an unnamed namespace, a static function, a namespace-scope constant, a macro
// of a .cpp). The compiler only sees a clash when the two happen to share a batch;
// this check looks at every pair of a group, so the clash fails the change that
// makes it, not a later one that moves a batch boundary.
//
//   hvt_source_check batches <repository root> <manifest or folder of manifests>...
//
// A manifest (a .txt file) has one line per source: "<group>\t<path relative to the root>".
// The reading is lexical, not a C++ parser: it knows comments, literals,
// preprocessor lines, braces and the few statement shapes a namespace scope
// holds, which is what the sources here use.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "source_checks.h"

namespace {

struct Token {
    std::string text;
    int line = 0;
};

struct Definition {
    std::string key; // enclosing named namespaces and the name
    std::string name;
    int line = 0;
    // An alias may be declared again to the same type: what it stands for.
    std::string alias;
};

bool identStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Splits a source into tokens; comments, literals and preprocessor lines are
// dropped, and the names a "#define" introduces are returned on their own.
std::vector<Token> tokenize(const std::string &s, std::vector<Definition> &macros)
{
    std::vector<Token> out;
    int line = 1;
    bool lineStart = true;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            // A preprocessor line, with its continuations.
            size_t end = i;
            std::string directive;
            while (end < n && s[end] != '\n') {
                if (s[end] == '\\' && end + 1 < n && s[end + 1] == '\n') {
                    ++line;
                    end += 2;
                    continue;
                }
                directive += s[end];
                ++end;
            }
            std::istringstream words(directive.substr(1));
            std::string word, name;
            words >> word;
            if (word == "define" && (words >> name)) {
                const auto paren = name.find('(');
                macros.push_back({ "#" + name.substr(0, paren), name.substr(0, paren), line });
            } else if (word == "undef" && (words >> name)) {
                macros.erase(
                    std::remove_if(macros.begin(), macros.end(), [&](const Definition &d) { return d.name == name; }),
                    macros.end());
            }
            i = end;
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) {
                if (s[i] == '\n')
                    ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (c == 'R' && i + 1 < n && s[i + 1] == '"') {
            // Raw string: R"delim( … )delim"
            const size_t open = s.find('(', i + 2);
            if (open != std::string::npos) {
                const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
                const size_t end = s.find(close, open);
                const size_t stop = end == std::string::npos ? n : end + close.size();
                line += static_cast<int>(std::count(s.begin() + i, s.begin() + stop, '\n'));
                out.push_back({ "\"\"", line });
                i = stop;
                continue;
            }
        }
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && s[j] != c) {
                if (s[j] == '\\')
                    ++j;
                else if (s[j] == '\n')
                    ++line;
                ++j;
            }
            out.push_back({ c == '"' ? "\"\"" : "''", line });
            i = j + 1;
            continue;
        }
        if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar(s[j]))
                ++j;
            out.push_back({ s.substr(i, j - i), line });
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && (identChar(s[j]) || s[j] == '.' || s[j] == '\''))
                ++j;
            out.push_back({ "0", line });
            i = j;
            continue;
        }
        if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            out.push_back({ "::", line });
            i += 2;
            continue;
        }
        out.push_back({ std::string(1, c), line });
        ++i;
    }
    return out;
}

bool isIdent(const std::string &t)
{
    return !t.empty() && identStart(t[0]);
}

bool isMacroName(const std::string &t)
{
    if (!isIdent(t) || t.size() < 2)
        return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

class Scanner {
public:
    Scanner(const std::vector<Token> &tokens, std::vector<Definition> &found)
        : t(tokens)
        , out(found)
    {
    }

    void run() { scope(0, 0); }

private:
    const std::vector<Token> &t;
    std::vector<Definition> &out;
    std::vector<std::string> names; // enclosing named namespaces
    size_t i = 0;

    // Skips a balanced group that starts at i (an opening bracket).
    void skipGroup()
    {
        const std::string open = t[i].text;
        const std::string close = open == "{" ? "}" : open == "(" ? ")" : open == "[" ? "]" : ">";
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (t[i].text == open)
                ++depth;
            else if (t[i].text == close && --depth == 0) {
                ++i;
                return;
            }
        }
    }

    std::string key(const std::string &name) const
    {
        std::string k;
        for (const auto &n : names)
            k += n + "::";
        return k + name;
    }

    // A namespace-scope region until its closing brace; anonymous > 0 inside an
    // unnamed namespace.
    void scope(int anonymous, int depth)
    {
        while (i < t.size()) {
            if (t[i].text == "}") {
                if (depth > 0) {
                    ++i;
                    return;
                }
                ++i;
                continue;
            }
            if (t[i].text == ";") {
                ++i;
                continue;
            }
            if (t[i].text == "namespace"
                || (t[i].text == "inline" && i + 1 < t.size() && t[i + 1].text == "namespace")) {
                if (t[i].text == "inline")
                    ++i;
                ++i;
                std::vector<std::string> parts;
                while (i < t.size() && t[i].text != "{" && t[i].text != "=" && t[i].text != ";") {
                    if (isIdent(t[i].text))
                        parts.push_back(t[i].text);
                    ++i;
                }
                if (i >= t.size() || t[i].text != "{") {
                    while (i < t.size() && t[i].text != ";")
                        ++i;
                    continue;
                }
                ++i;
                if (parts.empty()) {
                    scope(anonymous + 1, depth + 1);
                } else {
                    for (const auto &p : parts)
                        names.push_back(p);
                    scope(anonymous, depth + 1);
                    names.resize(names.size() - parts.size());
                }
                continue;
            }
            if (t[i].text == "extern" && i + 2 < t.size() && t[i + 1].text == "\"\"" && t[i + 2].text == "{") {
                i += 3;
                scope(anonymous, depth + 1);
                continue;
            }
            statement(anonymous > 0);
        }
    }

    void statement(bool inAnonymous)
    {
        const size_t start = i;
        std::vector<size_t> top; // tokens at this statement's own nesting level
        bool hasEquals = false;
        bool hasParens = false;
        bool isType = false;
        bool body = false;
        while (i < t.size()) {
            const std::string &x = t[i].text;
            if (x == ";") {
                ++i;
                break;
            }
            if (x == "}")
                break; // the enclosing scope's end
            if (x == "template" && i + 1 < t.size() && t[i + 1].text == "<") {
                ++i;
                skipGroup();
                continue;
            }
            if (x == "(" || x == "[") {
                if (x == "(") {
                    // A macro call at the start of a statement that no ';' ends
                    // (Q_DECLARE_METATYPE(X), HVT_TEST_MAIN(T)) is a statement of its own.
                    const bool macroCall = top.size() == 1 && isMacroName(t[top[0]].text);
                    if (!hasEquals)
                        hasParens = true;
                    top.push_back(i);
                    skipGroup();
                    if (macroCall && i < t.size() && t[i].text != ";" && t[i].text != "{") {
                        return;
                    }
                    continue;
                }
                top.push_back(i);
                skipGroup();
                continue;
            }
            if (x == "{") {
                if (isType || (hasParens && !hasEquals)) {
                    body = true;
                    skipGroup();
                    if (!isType)
                        break; // a function's body ends its definition
                    continue;
                }
                skipGroup(); // an initializer
                continue;
            }
            if (x == "=")
                hasEquals = true;
            if ((x == "class" || x == "struct" || x == "union" || x == "enum") && !hasEquals && !hasParens)
                isType = true;
            top.push_back(i);
            ++i;
        }
        record(start, top, inAnonymous, hasEquals, hasParens, isType, body);
    }

    bool has(const std::vector<size_t> &top, const char *word) const
    {
        return std::any_of(top.begin(), top.end(), [&](size_t k) { return t[k].text == word; });
    }

    void record(size_t start, const std::vector<size_t> &top, bool inAnonymous, bool hasEquals, bool hasParens,
        bool isType, bool body)
    {
        if (top.empty())
            return;
        const std::string &first = t[top[0]].text;
        if (first == "using") {
            // using X = …; (a using-declaration or -directive introduces no name)
            if (top.size() > 2 && isIdent(t[top[1]].text) && t[top[2]].text == "=" && inAnonymous) {
                std::string target;
                for (size_t k = 3; k < top.size(); ++k)
                    target += t[top[k]].text + " ";
                add(t[top[1]].text, t[top[1]].line, target.empty() ? "?" : target);
            }
            return;
        }
        if (first == "static_assert" || first == "friend" || isMacroName(first))
            return;
        if (isType) {
            // class/struct/enum [class] Name [final] { … }
            for (size_t k = 0; k + 1 < top.size(); ++k) {
                const std::string &w = t[top[k]].text;
                if (w == "class" || w == "struct" || w == "union" || w == "enum") {
                    size_t m = k + 1;
                    if (m < top.size() && (t[top[m]].text == "class" || t[top[m]].text == "struct"))
                        ++m;
                    // A class defined in a source clashes in a batch whatever its
                    // linkage (two such classes are also an error of their own).
                    if (m < top.size() && isIdent(t[top[m]].text) && body)
                        add(t[top[m]].text, t[top[m]].line);
                    return;
                }
            }
            return;
        }
        const bool isStatic = has(top, "static");
        const bool isExtern = has(top, "extern");
        const bool isInline = has(top, "inline");
        const bool isConst = has(top, "const") || has(top, "constexpr");
        if (has(top, "typedef")) {
            if (inAnonymous && isIdent(t[top.back()].text))
                add(t[top.back()].text, t[top.back()].line);
            return;
        }
        if (hasParens && !hasEquals) {
            // A function: the name before its parameter list, unless qualified
            // (a member defined out of its class) or an operator.
            for (size_t k = 0; k < top.size(); ++k) {
                if (t[top[k]].text != "(")
                    continue;
                if (k == 0)
                    return;
                const Token &name = t[top[k - 1]];
                if (!isIdent(name.text) || (k >= 2 && t[top[k - 2]].text == "::")
                    || (k >= 2 && t[top[k - 2]].text == "operator"))
                    return;
                if (name.text == "operator")
                    return;
                if (body && (inAnonymous || isStatic))
                    add(name.text, name.line);
                return;
            }
            return;
        }
        // A variable: the last name before its initializer.
        size_t end = top.size();
        for (size_t k = 0; k < top.size(); ++k) {
            const std::string &w = t[top[k]].text;
            if (w == "=" || w == "[" || w == "{") {
                end = k;
                break;
            }
        }
        if (end == 0)
            return;
        const Token &name = t[top[end - 1]];
        if (!isIdent(name.text) || (end >= 2 && t[top[end - 2]].text == "::"))
            return;
        const bool internal = inAnonymous || isStatic || (isConst && !isExtern && !isInline);
        if (internal && end >= 2)
            add(name.text, name.line);
        (void)start;
    }

    void add(const std::string &name, int line, std::string alias = {})
    {
        out.push_back({ key(name), name, line, std::move(alias) });
    }
};

} // namespace

int checkBatches(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: hvt_source_check batches <root> <manifest or folder>...\n";
        return 2;
    }
    const std::string root = argv[1];
    // group -> key -> where it is defined, and what an alias stands for
    std::map<std::string, std::map<std::string, std::vector<std::string>>> groups;
    std::map<std::string, std::map<std::string, std::set<std::string>>> aliases;
    std::set<std::string> seen;
    int sources = 0;
    std::vector<std::string> manifests;
    for (int a = 2; a < argc; ++a) {
        if (std::filesystem::is_directory(argv[a])) {
            for (const auto &entry : std::filesystem::directory_iterator(argv[a]))
                if (entry.path().extension() == ".txt")
                    manifests.push_back(entry.path().string());
        } else {
            manifests.push_back(argv[a]);
        }
    }
    std::sort(manifests.begin(), manifests.end());
    for (const auto &path : manifests) {
        std::ifstream manifest(path);
        if (!manifest) {
            std::cerr << "hvt_source_check batches: cannot read " << path << "\n";
            return 2;
        }
        std::string line;
        while (std::getline(manifest, line)) {
            const auto tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string group = line.substr(0, tab);
            const std::string path = line.substr(tab + 1);
            if (!seen.insert(group + "\t" + path).second)
                continue;
            const std::string text = readFile(root + "/" + path);
            if (text.empty()) {
                std::cerr << "hvt_source_check batches: cannot read " << path << "\n";
                return 2;
            }
            ++sources;
            std::vector<Definition> macros;
            std::vector<Definition> found;
            const auto tokens = tokenize(text, macros);
            Scanner(tokens, found).run();
            found.insert(found.end(), macros.begin(), macros.end());
            std::set<std::string> once;
            if (std::getenv("HVT_BATCH_CHECK_LIST"))
                for (const auto &d : found)
                    std::cout << path << ":" << d.line << " " << d.key << "\n";
            for (const auto &d : found) {
                if (!once.insert(d.key).second)
                    continue; // an overload or a redeclaration in the same file
                groups[group][d.key].push_back(path + ":" + std::to_string(d.line));
                aliases[group][d.key].insert(d.alias);
            }
        }
    }
    int clashes = 0;
    for (const auto &[group, keys] : groups) {
        for (const auto &[k, places] : keys) {
            if (places.size() < 2)
                continue;
            const auto &stands = aliases[group][k];
            if (stands.size() == 1 && !stands.begin()->empty())
                continue; // the same alias of the same type, which C++ allows

            ++clashes;
            std::cerr << "batch group " << group << ": '" << k
                      << "' is defined with internal linkage in more than one source:";
            for (const auto &p : places)
                std::cerr << " " << p;
            std::cerr << "\n";
        }
    }
    if (clashes) {
        std::cerr << clashes
                  << " name(s) would clash when their sources share a batch; give each a name of its own or share one "
                     "definition.\n";
        return 1;
    }
    std::cout << "hvt_source_check batches: " << sources << " sources, " << groups.size()
              << " batch groups, no clash\n";
    return 0;
}
