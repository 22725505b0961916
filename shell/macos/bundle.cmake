# The macOS bundle, declared for a build on a Mac with Xcode's generator; none
# is made or tested on this project's Linux machines. The bundle identifier and
# the signing team are settings (cmake/Settings.cmake); the keychain group is
# the team followed by the bundle identifier.
set(_hvt_entitlements ${CMAKE_CURRENT_BINARY_DIR}/Halvren_Tavilo_Parent.entitlements)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/macos/entitlements.plist.in ${_hvt_entitlements} @ONLY)
set_target_properties(Halvren_Tavilo_Parent PROPERTIES
  MACOSX_BUNDLE TRUE
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_SOURCE_DIR}/macos/Info.plist.in
  MACOSX_BUNDLE_GUI_IDENTIFIER "${HVT_BUNDLE_ID}"
  MACOSX_BUNDLE_BUNDLE_NAME "${HVT_APP_NAME}"
  MACOSX_BUNDLE_BUNDLE_VERSION "${PROJECT_VERSION}"
  MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}"
  XCODE_ATTRIBUTE_PRODUCT_BUNDLE_IDENTIFIER "${HVT_BUNDLE_ID}"
  XCODE_ATTRIBUTE_DEVELOPMENT_TEAM "${HVT_APPLE_TEAM_ID}"
  XCODE_ATTRIBUTE_CODE_SIGN_ENTITLEMENTS "${_hvt_entitlements}"
  XCODE_ATTRIBUTE_ENABLE_HARDENED_RUNTIME YES)
