#pragma once

// Tolerant lookups for messages a peer sends on a live link (session
// signalling, the file browser's channel). Unlike the record readers of
// json_support.h they never throw: a member of another JSON type reads as
// missing, so one odd field costs that field, not the message.

#include "json_support.h"

namespace hvt::json {

// The member's text when it is a JSON text.
std::optional<QString> textIfString(const Json &object, const char *key);
// The member when it is an object, or nullptr.
const Json *objectIfObject(const Json &object, const char *key);
// An integral JSON number within [lo, hi]; fractions and numbers out of range
// read as missing. (JSON reads every non-negative integer as unsigned.)
std::optional<int> wholeIfInRange(const Json &object, const char *key, int lo, int hi);

} // namespace hvt::json
