#pragma once

// The location map's build settings (cmake/Settings.cmake): origins without a
// trailing slash, or empty when the build gave none.

namespace hvt::map_settings {

extern const char *const osmTileOrigin;
extern const char *const esriTileOrigin;
extern const char *const osmFranceTileOrigin;
extern const char *const osmSiteOrigin;
extern const char *const esriSiteOrigin;
extern const char *const osmFranceSiteOrigin;
extern const char *const webMapOrigin;

} // namespace hvt::map_settings
