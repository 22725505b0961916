// hvt_l10n_gen TABLES_DIR OUT_DIR [name=value ...]
// hvt_l10n_gen --check-keys TABLES_DIR APP_DIR
// hvt_l10n_gen --core TABLES_DIR OUT_DIR
//
// Checks the message tables in TABLES_DIR (the catalogue, the feature tables
// in features/ and the glossaries in glossary/) and writes OUT_DIR/messages.h,
// messages.cpp, feature_tables.h and feature_tables.cpp. Each name=value is a
// build-time value that texts show as {name}. Any problem fails the build with
// every problem listed, so a translator sees all of them at once.
//
// With --check-keys it reads the sources under APP_DIR instead and refuses every
// key written as a literal in a call of a feature table's lookup that the table
// lacks (a CTest entry runs it).
//
// With --core it checks the core package's tables (TABLES_DIR/core, in the
// feature tables' form, without plural forms) and writes OUT_DIR/core_texts.h
// and core_texts.cpp, which need nothing of the application.

#include "emit.h"
#include "features.h"
#include "glossary.h"
#include "key_check.h"
#include "tables.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

namespace {

namespace fs = std::filesystem;

bool writeFile(const fs::path &file, const std::string &content)
{
    // An unchanged file keeps its time, so what includes it is not rebuilt.
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == content)
                return true;
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    return bool(out);
}

int report(const l10n_gen::Errors &errors, const char *what)
{
    for (const auto &error : errors.list())
        std::cerr << "error: " << error << "\n";
    std::cerr << "hvt_l10n_gen: " << errors.list().size() << " problem(s) in " << what << "\n";
    return 1;
}

std::vector<std::string> codesOf(const l10n_gen::Catalogue &catalogue)
{
    std::vector<std::string> codes;
    for (const auto &language : catalogue.languages)
        codes.push_back(language.code);
    return codes;
}

std::vector<l10n_gen::FeatureTable> readFeatures(const fs::path &tables, const l10n_gen::Catalogue &catalogue,
    const l10n_gen::BuildValues &values, l10n_gen::Errors &errors)
{
    const fs::path dir = tables / "features";
    if (!fs::is_directory(dir))
        return {};
    return l10n_gen::readFeatureTables(dir, codesOf(catalogue), values, errors);
}

std::vector<l10n_gen::FeatureTable> readCore(
    const fs::path &tables, const l10n_gen::Catalogue &catalogue, l10n_gen::Errors &errors)
{
    if (!fs::is_directory(tables / "core"))
        return {};
    auto core = l10n_gen::readFeatureTables(tables / "core", codesOf(catalogue), {}, errors);
    std::set<std::string> seen;
    for (const auto &table : core) {
        for (const auto &key : table.keys) {
            if (!key.count.empty())
                errors.add(table.file.string() + ": key \"" + key.key
                    + "\" is counted, but the core texts have no plural forms: count in the application's tables");
            if (!seen.insert(key.key).second)
                errors.add(table.file.string() + ": key \"" + key.key + "\" is in another core table too");
        }
    }
    return core;
}

int writeCore(const fs::path &tables, const fs::path &out)
{
    // The catalogue is the application's build's business; here it gives the languages.
    l10n_gen::Errors ignored;
    const auto catalogue = l10n_gen::readCatalogue(tables, {}, ignored);
    l10n_gen::Errors errors;
    const auto core = readCore(tables, catalogue, errors);
    if (!errors.empty())
        return report(errors, "the core texts");
    std::error_code ec;
    fs::create_directories(out, ec);
    if (!writeFile(out / "core_texts.h", l10n_gen::emitCoreHeader())
        || !writeFile(out / "core_texts.cpp", l10n_gen::emitCoreSource(codesOf(catalogue), core))) {
        std::cerr << "hvt_l10n_gen: cannot write into " << out.string() << "\n";
        return 1;
    }
    return 0;
}

int checkKeys(const fs::path &tables, const fs::path &app)
{
    // The tables themselves are the build's business; here they only give the keys.
    l10n_gen::Errors ignored;
    const auto catalogue = l10n_gen::readCatalogue(tables, {}, ignored);
    const auto features = readFeatures(tables, catalogue, {}, ignored);
    l10n_gen::Errors errors;
    l10n_gen::checkKeysInSources(app, features, errors);
    if (!errors.empty())
        return report(errors, "the keys the sources pass to the feature tables");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::string(argv[1]) == "--check-keys")
        return checkKeys(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--core")
        return writeCore(argv[2], argv[3]);
    if (argc < 3) {
        std::cerr << "usage: hvt_l10n_gen TABLES_DIR OUT_DIR [name=value ...]\n"
                     "       hvt_l10n_gen --check-keys TABLES_DIR APP_DIR\n"
                     "       hvt_l10n_gen --core TABLES_DIR OUT_DIR\n";
        return 2;
    }
    const fs::path tables = argv[1];
    const fs::path out = argv[2];
    l10n_gen::BuildValues values;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "hvt_l10n_gen: expected name=value, got \"" << arg << "\"\n";
            return 2;
        }
        values[arg.substr(0, eq)] = arg.substr(eq + 1);
    }

    l10n_gen::Errors errors;
    const auto catalogue = l10n_gen::readCatalogue(tables, values, errors);
    const auto features = readFeatures(tables, catalogue, values, errors);
    // The core texts are generated into the core package, but speak to the same parents.
    auto checked = features;
    for (auto &table : readCore(tables, catalogue, errors))
        checked.push_back(std::move(table));
    if (errors.empty())
        l10n_gen::checkGlossaries(tables / "glossary", catalogue, checked, errors);
    if (!errors.empty())
        return report(errors, "the message tables");

    std::error_code ec;
    fs::create_directories(out, ec);
    if (!writeFile(out / "messages.h", l10n_gen::emitHeader(catalogue))
        || !writeFile(out / "messages.cpp", l10n_gen::emitSource(catalogue))
        || !writeFile(out / "feature_tables.h", l10n_gen::emitFeatureHeader(catalogue, features))
        || !writeFile(out / "feature_tables.cpp", l10n_gen::emitFeatureSource(catalogue, features))) {
        std::cerr << "hvt_l10n_gen: cannot write into " << out.string() << "\n";
        return 1;
    }
    return 0;
}
