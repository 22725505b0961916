# The location map: its build settings in one generated source (a changed
# setting recompiles that file alone), and Qt Positioning for the computer's own
# position. Only the one source that asks for the position sees Positioning's
# headers; every other source of App keeps its command line (and its place in
# the compiler cache and the precompiled header).
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/location/map_settings.cpp.in
  ${CMAKE_CURRENT_BINARY_DIR}/location/map_settings.cpp @ONLY)
target_sources(App PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/location/map_settings.cpp)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/location/map_settings.cpp
  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

find_package(Qt6 6.4 REQUIRED COMPONENTS Positioning)
target_link_libraries(App PRIVATE $<LINK_ONLY:Qt6::Positioning>)
get_target_property(_hvt_positioning_includes Qt6::Positioning INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER _hvt_positioning_includes EXCLUDE REGEX "^/usr/include/?$")
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/location/own_position.cpp PROPERTIES
  INCLUDE_DIRECTORIES "${_hvt_positioning_includes}"
  SKIP_PRECOMPILE_HEADERS ON)
