# The location map and its screens: tile geometry, sources and the cache; the
# texts and formatters (once more in zones with and without summer time); the
# card, the page, locating and find phone against the stand-in; and pictures.
add_hvt_test(test_location_tiles SOURCES test_location_tiles.cpp LIBS App)
add_hvt_test(test_location_format SOURCES test_location_format.cpp LIBS App)
foreach(tz Asia/Ho_Chi_Minh America/New_York)
  string(REPLACE "/" "_" tz_name ${tz})
  add_hvt_tz_variant(test_location_format_${tz_name} test_location_format ${tz})
endforeach()
# The computer's own position, with a position source of the test's own in
# place of the platform's (it subclasses Qt Positioning's, so it sees its headers).
find_package(Qt6 6.4 REQUIRED COMPONENTS Positioning)
add_hvt_test(test_own_position SOURCES test_own_position.cpp LIBS App Qt6::Positioning)
add_hvt_test(test_location_screens SOURCES test_location_screens.cpp test_dashboard_support.h
  LIBS App fakeservice_lib TIMEOUT 180)
add_hvt_test(test_location_gallery SOURCES test_location_gallery.cpp test_dashboard_support.h
  LIBS App fakeservice_lib TIMEOUT 300)
target_compile_definitions(test_location_gallery PRIVATE HVT_LOCATION_GALLERY_DIR="location_gallery")
