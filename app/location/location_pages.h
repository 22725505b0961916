#pragma once

namespace hvt {

// Registers the location card and find phone with FeaturePages, and serves the
// map's public tile sources from the stand-in when the app runs against one.
void registerLocationPages();

} // namespace hvt
