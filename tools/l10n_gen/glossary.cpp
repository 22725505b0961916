/*
 * Checks the catalogue's and the feature tables' texts against one glossary per language and
 * reports the wording it rejects. checkGlossaries loads a language's file through readGlossary,
 * then passes every form of that language's texts to search, which tries each variant as a piece
 * of text or as a punctuation rule. A hit is an error unless the term excepts that text, and
 * search notes the exceptions it used. Those notes are complete only after all texts of the
 * language were searched, so the check for needless exceptions has to come last.
 */
#include "glossary.h"

#include "punctuation.h"
#include "reading.h"

#include <algorithm>
#include <map>
#include <set>

namespace l10n_gen {

namespace {

namespace fs = std::filesystem;

// One thing a text must not hold. Either `search` or `rule` does the work: with a rule set,
// `search` is empty and `text` is the rule's name.
struct Variant {
    std::string term;
    std::string use;
    std::string text; // as written in the glossary
    // Code points, kept as written when exactCase is set and in lower case otherwise, to match the
    // form of the text that search compares it with.
    std::u32string search; // what is searched for
    // A variant written with a capital letter is searched with its case (the
    // German formal "Ihnen", never the pronoun "ihnen"); one in lower case
    // matches in any case.
    bool exactCase = false;
    // A punctuation rule in place of a text to search for.
    PunctuationRule rule = nullptr;
};

// The texts where a term's rejected variants are right (a message the parent
// sends in their own voice, the name of another company's setting), each as
// "table:key" ("catalogue:key" for the catalogue), and whether one was seen.
struct Exceptions {
    std::map<std::string, std::set<std::string>> byTerm; // term → "table:key"
    std::set<std::pair<std::string, std::string>> used; // (term, "table:key")
};

// The glossary of one language. Searching changes it, because used exceptions are recorded in it.
struct Glossary {
    std::vector<Variant> variants;
    Exceptions exceptions;
};

// Turns UTF-8 into code points, so that letters outside ASCII can be compared and lowered as
// single units.
std::u32string decode(const std::string &text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The first byte tells how many bytes follow. For "é" (C3 A9) that is one: C3 gives 3, and
        // 3 * 64 + 0x29 is 0xE9.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        // The bound on the text's size keeps a sequence cut off at the end from reading past it.
        for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        out += cp;
        i += size_t(extra) + 1;
    }
    return out;
}

// Lower case for the letters whose case the tables' languages write: Latin
// (with its accented letters) and Cyrillic. Other scripts have no case.
char32_t lowered(char32_t c)
{
    // In both ranges the small letter lies 0x20 higher. 0xD7 is the multiplication sign, which
    // sits among the capitals but has no case.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    // Latin Extended-A pairs its letters upper then lower, the odd ranges the other way round.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0 && c != 0x130)
        return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1)
        return c + 1;
    if (c == 0x1A0 || c == 0x1AF) // Ơ, Ư
        return c + 1;
    if (c >= 0x1EA0 && c <= 0x1EF9 && c % 2 == 0) // Vietnamese letters with two marks
        return c + 1;
    // The basic Cyrillic capitals lie 0x20 below their small letters; the extra ones before them,
    // such as Ё (0x401, small 0x451), lie 0x50 below.
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

// Maps one code point to one, so the result has the length of the decoded text and differs from it
// only where a capital stood.
std::u32string lowerCase(const std::string &text)
{
    std::u32string out = decode(text);
    std::transform(out.begin(), out.end(), out.begin(), lowered);
    return out;
}

// A file that is unusable as a whole gives an empty glossary, with which search finds nothing.
// Below that level a fault costs only the entry or item it is in, and reading goes on.
Glossary readGlossary(const fs::path &file, Errors &errors)
{
    Glossary glossary;
    std::vector<Variant> &variants = glossary.variants;
    const auto where = file.string();
    const auto json = readJson(file, errors);
    if (!json)
        return glossary;
    const auto terms = json->is_object() ? json->find("terms") : json->end();
    if (!json->is_object() || terms == json->end() || !terms->is_object()) {
        errors.add(where + ": a glossary is an object with \"terms\"");
        return glossary;
    }
    for (const auto &[name, value] : json->items())
        if (name != "terms" && name != "notes")
            errors.add(where + ": unknown entry \"" + name + "\" (expected terms and notes)");
    // Only missing terms are reported here. A glossary may settle further terms, and the loop
    // below reads them the same way.
    for (const auto &term : glossaryTerms())
        if (!terms->contains(term))
            errors.add(where + ": the term \"" + term + "\" is not settled");
    for (const auto &[term, entry] : terms->items()) {
        const auto termWhere = where + ": term \"" + term + "\"";
        const auto use = entry.is_object() ? entry.find("use") : entry.end();
        const auto reject = entry.is_object() ? entry.find("reject") : entry.end();
        // An entry that is no object ends up here as well, because `use` was then set to end().
        // The code after this can rely on an object.
        if (use == entry.end() || !use->is_string() || use->get<std::string>().empty()) {
            errors.add(termWhere + " needs \"use\": the one word (or the register) to use");
            continue;
        }
        for (const auto &[name, value] : entry.items())
            if (name != "use" && name != "reject" && name != "rule" && name != "except" && name != "note")
                errors.add(
                    termWhere + ": unknown entry \"" + name + "\" (expected use, reject, rule, except and note)");
        if (const auto rule = entry.find("rule"); rule != entry.end()) {
            const PunctuationRule check
                = rule->is_string() ? punctuationRule(rule->get<std::string>()) : PunctuationRule(nullptr);
            // The null `check` covers both an unknown rule name and a value that is no string.
            if (check)
                variants.push_back({ term, use->get<std::string>(), rule->get<std::string>(), {}, false, check });
            else
                errors.add(termWhere + ": \"rule\" names none of the rules " + punctuationRuleNames());
        }
        if (const auto except = entry.find("except"); except != entry.end()) {
            if (!except->is_array())
                errors.add(termWhere + ": \"except\" must be a list of \"table:key\"");
            else
                for (const auto &item : *except) {
                    // Only the form is checked here. The whole string is later compared with the
                    // id that checkGlossaries builds, such as "talk:qb.title", so it has to be
                    // spelled exactly like that.
                    if (item.is_string() && item.get<std::string>().find(':') != std::string::npos)
                        glossary.exceptions.byTerm[term].insert(item.get<std::string>());
                    else
                        errors.add(termWhere + ": \"except\" must hold \"table:key\" texts");
                }
        }
        // "reject" is optional, and it is handled after "rule" and "except", so a term may consist
        // of a rule alone.
        if (reject == entry.end())
            continue;
        if (!reject->is_array()) {
            errors.add(termWhere + ": \"reject\" must be a list of texts");
            continue;
        }
        for (const auto &item : *reject) {
            if (!item.is_string() || item.get<std::string>().empty()) {
                errors.add(termWhere + ": \"reject\" must hold texts");
                continue;
            }
            const auto text = item.get<std::string>();
            // "Ihnen" differs from its lower case and is searched with its case; "tes" does not
            // differ and matches "Tes" too.
            const bool exactCase = decode(text) != lowerCase(text);
            variants.push_back(
                { term, use->get<std::string>(), text, exactCase ? decode(text) : lowerCase(text), exactCase });
            // The word to use is brought into the same form as the variant just added. If it held
            // that variant, texts that follow the glossary would be reported as well.
            const auto useText = exactCase ? decode(use->get<std::string>()) : lowerCase(use->get<std::string>());
            if (useText.find(variants.back().search) != std::u32string::npos)
                errors.add(termWhere + ": the word to use holds its own rejected variant \"" + text + "\"");
        }
    }
    return glossary;
}

// Looks for pieces of text, not whole words: "tes" would also be found in "notes", which is why a
// variant may carry spaces around it. `id` is matched against the exceptions, while `where` only
// opens the message.
void search(
    Glossary &glossary, const std::string &text, const std::string &id, const std::string &where, Errors &errors)
{
    const std::u32string exact = decode(text);
    // A variant written with a space (the French " tes ") is found beside a
    // no-break space too: the punctuation puts one after "«".
    const auto spaced = [](std::u32string text) {
        std::replace_if(
            text.begin(), text.end(), [](char32_t c) { return c == 0xA0 || c == 0x202F; }, U' ');
        return text;
    };
    // Rules get `exact` with its no-break spaces intact, since a punctuation rule may depend on
    // them; only the text searches use the versions with plain spaces.
    const std::u32string exactSpaced = spaced(exact);
    const std::u32string lower = spaced(lowerCase(text));
    for (const auto &variant : glossary.variants) {
        std::optional<std::string> broken;
        // The rule goes first because its variant has an empty `search`, which would be found in
        // any text.
        if (variant.rule)
            broken = variant.rule(exact);
        else if ((variant.exactCase ? exactSpaced : lower).find(variant.search) != std::u32string::npos)
            broken = "\"" + variant.text + "\"";
        if (!broken)
            continue;
        // Exceptions are looked up only after a hit, so `used` holds just those that were needed.
        // One exception covers all variants of its term in that text.
        const auto except = glossary.exceptions.byTerm.find(variant.term);
        if (except != glossary.exceptions.byTerm.end() && except->second.count(id)) {
            glossary.exceptions.used.insert({ variant.term, id });
            continue;
        }
        errors.add(
            where + ": " + *broken + " is a rejected variant for " + variant.term + " (use: " + variant.use + ")");
    }
}

} // namespace

// The terms that each language's glossary must settle. A term added here makes readGlossary report
// the glossaries that lack it.
const std::vector<std::string> &glossaryTerms()
{
    static const std::vector<std::string> terms = { "register", "child", "device", "screen time", "remote control",
        "speaker", "block", "limit", "co-manager", "family owner" };
    return terms;
}

void checkGlossaries(
    const fs::path &dir, const Catalogue &catalogue, const std::vector<FeatureTable> &features, Errors &errors)
{
    // `l` also indexes the texts of the feature keys, so the tables must have been read with the
    // languages in the catalogue's order.
    for (size_t l = 0; l < catalogue.languages.size(); ++l) {
        const auto &language = catalogue.languages[l];
        const auto file = dir / (language.code + ".json");
        if (!fs::exists(file)) {
            errors.add(file.string() + ": every language has a glossary; " + language.code + " has none");
            continue;
        }
        Glossary glossary = readGlossary(file, errors);
        // Used only in messages: for a glossary folder x/glossary and the language de it names
        // x/de.json.
        const auto catalogueFile = (dir.parent_path() / (language.code + ".json")).string();
        // Texts belong to messages by position. The second bound covers a language that holds
        // fewer texts than there are messages.
        for (size_t i = 0; i < catalogue.messages.size() && i < language.texts.size(); ++i)
            for (const auto &form : language.texts[i])
                search(glossary, form, "catalogue:" + catalogue.messages[i].key,
                    catalogueFile + ": key \"" + catalogue.messages[i].key + "\"", errors);
        // Table name and key joined by a colon form the id that "except" entries refer to.
        for (const auto &table : features)
            for (const auto &key : table.keys)
                for (const auto &form : key.texts[l])
                    search(glossary, form, table.name + ":" + key.key,
                        table.file.string() + ": key \"" + key.key + "\" (" + language.code + ")", errors);
        // An exception that no text needs any more is taken out, so the list stays true.
        for (const auto &[term, ids] : glossary.exceptions.byTerm)
            for (const auto &id : ids)
                if (!glossary.exceptions.used.count({ term, id }))
                    errors.add(file.string() + ": term \"" + term + "\" excepts " + id
                        + ", but that text holds none of its rejected variants (or does not exist)");
    }
}

} // namespace l10n_gen
