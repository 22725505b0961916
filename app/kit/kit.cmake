# Theme, fonts and the drawing kit of the presentation layer.
find_package(Qt6 REQUIRED COMPONENTS Svg)
find_package(QCoro6 REQUIRED COMPONENTS Core)
target_link_libraries(App PUBLIC Qt6::Svg QCoro6::Core)

# The desktop portal tells light from dark on Linux; other systems use the palette.
find_package(Qt6 QUIET COMPONENTS DBus)
if(TARGET Qt6::DBus)
  target_link_libraries(App PRIVATE Qt6::DBus)
  target_compile_definitions(App PRIVATE HVT_HAVE_DBUS)
endif()

# The brand typeface is fetched by scripts/fetch-assets.sh into .cache/fonts.
# Without it the build still succeeds and the app uses the system font.
set(HVT_FONT_DIR ${PROJECT_SOURCE_DIR}/.cache/fonts)
file(GLOB HVT_BRAND_FONTS CONFIGURE_DEPENDS ${HVT_FONT_DIR}/*.ttf)
if(HVT_BRAND_FONTS)
  set(_hvt_font_files ${HVT_BRAND_FONTS})
  if(EXISTS ${HVT_FONT_DIR}/LICENSE_FONT)
    list(APPEND _hvt_font_files ${HVT_FONT_DIR}/LICENSE_FONT)
  endif()
  qt_add_resources(App hvt_brand_fonts PREFIX /fonts BASE ${HVT_FONT_DIR} FILES ${_hvt_font_files})
else()
  message(STATUS "Be Vietnam Pro not found in ${HVT_FONT_DIR}: the app will use the system font")
endif()

# Images the style sheet names (combo arrows, check marks) in both brightnesses.
file(GLOB HVT_KIT_IMAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/kit/resources/*.svg)
qt_add_resources(App hvt_kit_images PREFIX /hvt/kit BASE ${CMAKE_CURRENT_SOURCE_DIR}/kit/resources
  FILES ${HVT_KIT_IMAGES})
