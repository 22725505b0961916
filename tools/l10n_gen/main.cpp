// hvt_l10n_gen TABLES_DIR OUT_DIR [name=value ...]
//
// Checks the message tables in TABLES_DIR against the English one and writes
// OUT_DIR/messages.h and OUT_DIR/messages.cpp. Each name=value is a build-time
// value that texts show as {name}. Any problem fails the build with every
// problem listed, so a translator sees all of them at once.

#include "emit.h"
#include "tables.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool writeFile(const std::filesystem::path &file, const std::string &content)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    return bool(out);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::cerr << "usage: hvt_l10n_gen TABLES_DIR OUT_DIR [name=value ...]\n";
        return 2;
    }
    const std::filesystem::path tables = argv[1];
    const std::filesystem::path out = argv[2];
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
    if (!errors.empty()) {
        for (const auto &error : errors.list())
            std::cerr << "error: " << error << "\n";
        std::cerr << "hvt_l10n_gen: " << errors.list().size() << " problem(s) in the message tables\n";
        return 1;
    }

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!writeFile(out / "messages.h", l10n_gen::emitHeader(catalogue))
        || !writeFile(out / "messages.cpp", l10n_gen::emitSource(catalogue))) {
        std::cerr << "hvt_l10n_gen: cannot write into " << out.string() << "\n";
        return 1;
    }
    return 0;
}
