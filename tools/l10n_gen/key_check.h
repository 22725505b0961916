#pragma once

// The keys screens pass to the feature tables' lookups are texts, so a typo
// would only show at run time (as the key itself on screen). This check reads
// the sources and refuses every key written as a literal that its table lacks.

#include "features.h"
#include "tables.h"

#include <filesystem>

namespace l10n_gen {

// Scans every .cpp and .h under `sourceDir` (app/) for calls of the tables'
// lookups and adds an error for every literal key that the table lacks. A
// literal joined to a computed part ("shots." + state) must begin, end or sit
// inside some key; "%1" in a literal stands for any text.
void checkKeysInSources(
    const std::filesystem::path &sourceDir, const std::vector<FeatureTable> &tables, Errors &errors);

} // namespace l10n_gen
