#pragma once

#include "tables.h"

#include <string>

namespace l10n_gen {

// The generated catalogue: messages.h declares the class S with one accessor per
// key and one class per language; messages.cpp holds the texts.
std::string emitHeader(const Catalogue &catalogue);
std::string emitSource(const Catalogue &catalogue);

} // namespace l10n_gen
