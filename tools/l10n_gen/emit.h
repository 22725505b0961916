#pragma once

#include "features.h"
#include "tables.h"

#include <string>

namespace l10n_gen {

// The generated catalogue: messages.h declares the class S with one accessor per
// key and one class per language; messages.cpp holds the texts.
std::string emitHeader(const Catalogue &catalogue);
std::string emitSource(const Catalogue &catalogue);

// The generated feature tables: feature_tables.h declares each table's data and
// one typed accessor per key; feature_tables.cpp holds the texts, the languages'
// plural rules and the accessors.
std::string emitFeatureHeader(const Catalogue &catalogue, const std::vector<FeatureTable> &tables);
std::string emitFeatureSource(const Catalogue &catalogue, const std::vector<FeatureTable> &tables);

// The core package's texts (tables/core/*.json, read like the feature tables):
// core_texts.h declares a plain keyed lookup that needs nothing of the
// application, core_texts.cpp holds the texts, every table's keys together.
std::string emitCoreHeader();
std::string emitCoreSource(const std::vector<std::string> &languages, const std::vector<FeatureTable> &tables);

} // namespace l10n_gen
