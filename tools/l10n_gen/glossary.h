#pragma once

// One glossary per language (tables/glossary/<code>.json): the register the
// texts speak in and the one word for each of the application's recurring
// terms, with the variants that must not appear, and the punctuation rules it
// holds its texts to (punctuation.h). Every text of the language, in the
// catalogue and in every feature table, is searched for them.

#include "features.h"
#include "tables.h"

#include <filesystem>

namespace l10n_gen {

// The terms every glossary must settle.
const std::vector<std::string> &glossaryTerms();

// Reads `dir`/<code>.json for each language of the catalogue and adds an error
// for every text that holds a rejected variant.
void checkGlossaries(const std::filesystem::path &dir, const Catalogue &catalogue,
    const std::vector<FeatureTable> &features, Errors &errors);

} // namespace l10n_gen
