# The device dashboard: what a member sees of a device (cards, rule tiles,
# header card, quick modes) decided without widgets, once more under fixed
# time zones; and the widgets against the stand-in service.
add_hvt_test(test_dashboard_model SOURCES test_dashboard_model.cpp test_dashboard_support.h LIBS App fakeservice_lib)
foreach(tz Asia/Ho_Chi_Minh America/New_York)
  string(REPLACE "/" "_" tz_name ${tz})
  add_hvt_tz_variant(test_dashboard_model_${tz_name} test_dashboard_model ${tz})
endforeach()
add_hvt_test(test_dashboard_widgets SOURCES test_dashboard_widgets.cpp test_dashboard_support.h LIBS App fakeservice_lib)
add_hvt_test(test_dashboard_gallery SOURCES test_dashboard_gallery.cpp test_dashboard_support.h LIBS App fakeservice_lib
  TIMEOUT 300)
target_compile_definitions(test_dashboard_gallery PRIVATE HVT_DASHBOARD_GALLERY_DIR="dashboard_gallery")
add_hvt_test(test_dashboard_steady SOURCES test_dashboard_steady.cpp test_dashboard_support.h LIBS App fakeservice_lib)
