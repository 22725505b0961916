// hvt_source_check errors <repository root> <folder>...: a failure is told apart
// by its kind (the status code, the service's error code, the exception's
// type), never by the words of its message: the server's texts are in the
// user's language and change without notice. And a catch block that shows
// nothing says why in a comment, so a swallowed failure is a decision someone
// wrote down, not an accident.
//
// Refused:
//  - a comparison (contains, startsWith, endsWith, indexOf, compare, ==, !=)
//    of a string literal with an error's text (message(), what(),
//    errorString()), or with a literal of letters outside ASCII (words of a
//    language), or a text searched for a bare HTTP status ("409");
//  - a catch block with nothing in it, not even a comment.

#include "source_checks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Finding {
    std::string place;
    std::string what;
};

// The text with comments blanked out (lines kept), and string literals kept.
std::string withoutComments(const std::string &s)
{
    std::string out = s;
    size_t i = 0;
    while (i < out.size()) {
        if (out[i] == '"' || out[i] == '\'') {
            const char q = out[i++];
            while (i < out.size() && out[i] != q && out[i] != '\n') {
                if (out[i] == '\\')
                    ++i;
                ++i;
            }
            ++i;
            continue;
        }
        if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
            continue;
        }
        if (out.compare(i, 2, "/*") == 0) {
            while (i < out.size() && out.compare(i, 2, "*/") != 0) {
                if (out[i] != '\n')
                    out[i] = ' ';
                ++i;
            }
            if (i < out.size())
                out[i] = out[i + 1] = ' ';
            i += 2;
            continue;
        }
        ++i;
    }
    return out;
}

int lineOf(const std::string &s, size_t pos)
{
    return 1 + static_cast<int>(std::count(s.begin(), s.begin() + pos, '\n'));
}

std::vector<std::string> literalsIn(const std::string &text)
{
    std::vector<std::string> out;
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

bool wordsOfALanguage(const std::string &literal)
{
    return std::any_of(literal.begin(), literal.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool bareStatus(const std::string &literal)
{
    static const std::regex status("[1-5][0-9][0-9]");
    return std::regex_match(literal, status);
}

// The argument of the call whose '(' is at open, or the rest of a comparison.
std::string operandAt(const std::string &s, size_t open)
{
    int depth = 0;
    size_t i = open;
    for (; i < s.size(); ++i) {
        if (s[i] == '(')
            ++depth;
        else if (s[i] == ')' && --depth <= 0)
            break;
        else if (s[i] == ';' || s[i] == '{')
            break;
    }
    return s.substr(open, i - open);
}

void checkComparisons(const std::string &path, const std::string &code, std::vector<Finding> &out)
{
    static const std::regex call(R"re(\.(contains|startsWith|endsWith|indexOf|compare)\s*\()re");
    static const std::regex equality(R"re([!=]=)re");
    static const std::regex errorText(
        R"re((message|what|errorString)\s*\(\s*\)\s*(\.\s*(toLower|toCaseFolded|trimmed)\s*\(\s*\)\s*)*$)re");
    auto judge = [&](size_t at, const std::string &receiver, const std::string &operand, bool searching) {
        const auto literals = literalsIn(operand);
        if (literals.empty())
            return;
        const bool onErrorText = std::regex_search(receiver, errorText);
        for (const auto &l : literals) {
            // A whole value equal to "409" is a code; a text searched for one is not.
            if (onErrorText || wordsOfALanguage(l) || (searching && bareStatus(l))) {
                out.push_back({ path + ":" + std::to_string(lineOf(code, at)),
                    "a failure told apart by the words of a text (\"" + l
                        + "\"): use its status code or the service's error code" });
                return;
            }
        }
    };
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position());
        const size_t lineStart = code.rfind('\n', at) + 1;
        judge(at, code.substr(lineStart, at - lineStart), operandAt(code, at + it->length() - 1), true);
    }
    for (auto it = std::sregex_iterator(code.begin(), code.end(), equality); it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position());
        const size_t lineStart = code.rfind('\n', at) + 1;
        size_t end = code.find_first_of(";\n", at);
        if (end == std::string::npos)
            end = code.size();
        const std::string left = code.substr(lineStart, at - lineStart);
        std::string right = code.substr(at + 2, end - at - 2);
        // The comparison ends where its condition does.
        for (const char *stop : { "&&", "||", ")", "?" }) {
            const auto p = right.find(stop);
            if (p != std::string::npos)
                right = right.substr(0, p);
        }
        std::string receiver = left;
        while (!receiver.empty() && std::isspace(static_cast<unsigned char>(receiver.back())))
            receiver.pop_back();
        judge(at, receiver, right, false);
        judge(at, right,
            left.substr(left.find_last_of("(&|,") == std::string::npos ? 0 : left.find_last_of("(&|,") + 1), false);
    }
}

// The code with the insides of its literals blanked, so a script or a pattern
// held in a string (a page's own try/catch) is not read as C++.
std::string withoutLiterals(const std::string &code)
{
    std::string out = code;
    size_t i = 0;
    while (i < out.size()) {
        // A quote after a digit is a digit separator (55'000), not a literal.
        const bool separator = out[i] == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(out[i - 1]));
        if ((out[i] != '"' && out[i] != '\'') || separator) {
            ++i;
            continue;
        }
        const char q = out[i++];
        while (i < out.size() && out[i] != q && out[i] != '\n') {
            if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] != '\n')
                out[i++] = ' ';
            out[i++] = ' ';
        }
        ++i;
    }
    return out;
}

void checkCatches(
    const std::string &path, const std::string &raw, const std::string &withLiterals, std::vector<Finding> &out)
{
    static const std::regex catchHead(R"re(\bcatch\s*\()re");
    const std::string code = withoutLiterals(withLiterals);
    for (auto it = std::sregex_iterator(code.begin(), code.end(), catchHead); it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position());
        int depth = 0;
        size_t i = at + it->length() - 1;
        for (; i < code.size(); ++i) {
            if (code[i] == '(')
                ++depth;
            else if (code[i] == ')' && --depth == 0)
                break;
        }
        const size_t open = code.find('{', i);
        if (open == std::string::npos)
            continue;
        depth = 0;
        size_t close = open;
        for (; close < code.size(); ++close) {
            if (code[close] == '{')
                ++depth;
            else if (code[close] == '}' && --depth == 0)
                break;
        }
        // Empty in the raw text: not even a comment says why.
        const std::string inside = raw.substr(open + 1, close - open - 1);
        if (std::all_of(
                inside.begin(), inside.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
            out.push_back({ path + ":" + std::to_string(lineOf(code, at)),
                "an empty catch: show the failure through the error boundary, or say in a comment why nothing is "
                "shown" });
    }
}

} // namespace

int checkErrors(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: hvt_source_check errors <root> <folder>...\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::vector<Finding> findings;
    int files = 0;
    for (int a = 2; a < argc; ++a) {
        std::vector<std::filesystem::path> sources;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root / argv[a]))
            if (entry.is_regular_file() && (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
                sources.push_back(entry.path());
        std::sort(sources.begin(), sources.end());
        for (const auto &source : sources) {
            const std::string raw = readFile(source.string());
            const std::string code = withoutComments(raw);
            const std::string path = std::filesystem::relative(source, root).string();
            checkComparisons(path, code, findings);
            checkCatches(path, raw, code, findings);
            ++files;
        }
    }
    for (const auto &f : findings)
        std::cerr << f.place << ": " << f.what << "\n";
    if (!findings.empty()) {
        std::cerr << findings.size() << " finding(s)\n";
        return 1;
    }
    std::cout << "hvt_source_check errors: " << files << " sources, nothing found\n";
    return 0;
}
