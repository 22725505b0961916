#include "punctuation.h"

#include <vector>

namespace l10n_gen {

namespace {

std::string encoded(const std::u32string &text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// The catalogue's texts reach the glossary check with each value as a
// character of its own (1 to 8); the feature tables keep "{name}".
bool isSlot(char32_t c)
{
    return c >= 1 && c <= 8;
}

// Whether each character is sentence text, not part of a value ("{1:00}",
// "{name}") or of a web address ("https://…", up to a space or a full-width
// mark).
std::vector<bool> sentenceText(const std::u32string &text)
{
    std::vector<bool> prose(text.size(), true);
    for (size_t i = 0; i < text.size(); ++i) {
        size_t end = i;
        if (text[i] == U'{') {
            const size_t close = text.find(U'}', i);
            if (close == std::u32string::npos)
                continue;
            end = close + 1;
        } else if (text.compare(i, 7, U"http://") == 0 || text.compare(i, 8, U"https://") == 0) {
            while (end < text.size() && text[end] != U' ' && text[end] != U'\n' && text[end] < 0x3000)
                ++end;
        } else {
            continue;
        }
        for (size_t k = i; k < end; ++k)
            prose[k] = false;
        i = end - 1;
    }
    return prose;
}

bool isValueEdge(char32_t c)
{
    return isDigit(c) || isSlot(c);
}

// A colon between two numbers or values is a time ("06:30", "{1}:{2:00}").
bool inTime(const std::u32string &text, size_t at)
{
    if (at == 0 || at + 1 >= text.size())
        return false;
    const char32_t before = text[at - 1];
    const char32_t after = text[at + 1];
    return (isValueEdge(before) || before == U'}') && (isValueEdge(after) || after == U'{');
}

// A mark beside "+" is a key of a key combination ("Ctrl+,").
bool inKeys(const std::u32string &text, size_t at)
{
    return (at > 0 && text[at - 1] == U'+') || (at + 1 < text.size() && text[at + 1] == U'+');
}

std::string excerpt(const std::u32string &text, size_t at)
{
    const size_t from = at > 10 ? at - 10 : 0;
    std::u32string shown;
    for (const char32_t c : text.substr(from, at - from + 11))
        shown += isSlot(c) ? U'…' : c;
    return encoded(shown);
}

std::string mark(char32_t c)
{
    return "\"" + encoded(std::u32string(1, c)) + "\"";
}

// Japanese and Chinese write their own full-width marks (： （ ） 、 ，) in a
// sentence; an ASCII one beside them reads as a slip. A time, a number such as
// 1,000, an address and a key keep theirs.
std::optional<std::string> fullWidthPunctuation(const std::u32string &text)
{
    static const std::u32string ascii = U":(),;!?";
    const std::vector<bool> prose = sentenceText(text);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (!prose[i] || ascii.find(c) == std::u32string::npos || inKeys(text, i))
            continue;
        if (c == U':' && inTime(text, i))
            continue;
        if (c == U',' && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1]))
            continue;
        return "an ASCII " + mark(c) + " in \"" + excerpt(text, i) + "\"";
    }
    return std::nullopt;
}

// French sets ":", ";", "?", "!" and "»" off from the word before, and "«"
// from the word after, with a space that never breaks: with an ordinary one a
// line can begin with ":". One kind of no-break space throughout: U+00A0, the
// one the interface font draws (it lacks the narrow U+202F).
std::optional<std::string> noBreakSpaceBeforePunctuation(const std::u32string &text)
{
    static const std::u32string marks = U":;?!»";
    constexpr char32_t noBreak = 0xA0;
    const std::vector<bool> prose = sentenceText(text);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (!prose[i] || inKeys(text, i))
            continue;
        if (c == U'«' && (i + 1 == text.size() || text[i + 1] != noBreak))
            return "no no-break space (U+00A0) after \"«\" in \"" + excerpt(text, i) + "\"";
        if (marks.find(c) == std::u32string::npos || (c == U':' && inTime(text, i)))
            continue;
        if (i == 0 || text[i - 1] != noBreak)
            return "no no-break space (U+00A0) before " + mark(c) + " in \"" + excerpt(text, i) + "\"";
    }
    return std::nullopt;
}

struct NamedRule {
    const char *name;
    PunctuationRule rule;
};

constexpr NamedRule rules[] = {
    { "full-width punctuation", fullWidthPunctuation },
    { "no-break space before punctuation", noBreakSpaceBeforePunctuation },
};

} // namespace

PunctuationRule punctuationRule(const std::string &name)
{
    for (const NamedRule &named : rules)
        if (name == named.name)
            return named.rule;
    return nullptr;
}

std::string punctuationRuleNames()
{
    std::string out;
    for (const NamedRule &named : rules)
        out += (out.empty() ? "\"" : ", \"") + std::string(named.name) + "\"";
    return out;
}

} // namespace l10n_gen
