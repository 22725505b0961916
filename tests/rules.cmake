# The rule screens: the block-now decisions and the one-line rule texts
# without widgets, once more in a zone with summer time, one whose clocks
# change at midnight and one without; and
# the sheets, cards and screens against the stand-in service.
add_hvt_test(test_rules_block SOURCES test_rules_block.cpp LIBS App)
foreach(tz Asia/Ho_Chi_Minh America/New_York America/Santiago)
  string(REPLACE "/" "_" tz_name ${tz})
  add_hvt_tz_variant(test_rules_block_${tz_name} test_rules_block ${tz})
endforeach()
add_hvt_test(test_rules_screens SOURCES test_rules_screens.cpp test_dashboard_support.h LIBS App fakeservice_lib)
add_hvt_test(test_rules_pages SOURCES test_rules_pages.cpp test_dashboard_support.h LIBS App fakeservice_lib)
# Every rule page of a device whose rules were never read, against the stand-in.
add_hvt_test(test_rules_unread SOURCES test_rules_unread.cpp test_dashboard_support.h test_ops_support.h
  LIBS App fakeservice_lib)
add_hvt_test(test_rules_gallery SOURCES test_rules_gallery.cpp test_dashboard_support.h LIBS App fakeservice_lib
  TIMEOUT 300)
target_compile_definitions(test_rules_gallery PRIVATE HVT_RULES_GALLERY_DIR="rules_gallery")

# The filter screens: the web filter's edits and the iOS rules object without
# widgets; the app list, the web and app filter screens, the install card, the
# iOS controls, usage card and call choice against the stand-in; their pictures.
add_hvt_test(test_core_filters SOURCES test_core_filters.cpp)
add_hvt_test(test_rules_filters SOURCES test_rules_filters.cpp test_dashboard_support.h LIBS App fakeservice_lib)
add_hvt_test(test_rules_filters_gallery SOURCES test_rules_filters_gallery.cpp test_dashboard_support.h
  LIBS App fakeservice_lib TIMEOUT 300)
target_compile_definitions(test_rules_filters_gallery PRIVATE HVT_FILTERS_GALLERY_DIR="filters_gallery")
