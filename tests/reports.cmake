# The reports: the figures of the usage report, the day log, the gallery and
# the viewer without widgets (once more in a zone with summer time, east and
# west of UTC); the tabs, the viewer and the settings against the stand-in
# service; and a gallery of pictures to look at.
add_hvt_test(test_reports_model SOURCES test_reports_model.cpp LIBS App)
foreach(tz Asia/Ho_Chi_Minh America/New_York UTC)
  string(REPLACE "/" "_" tz_name ${tz})
  add_hvt_tz_variant(test_reports_model_${tz_name} test_reports_model ${tz})
endforeach()
add_hvt_test(test_reports_screens SOURCES test_reports_screens.cpp test_dashboard_support.h LIBS App fakeservice_lib)
add_hvt_test(test_reports_gallery SOURCES test_reports_gallery.cpp test_dashboard_support.h LIBS App fakeservice_lib
  TIMEOUT 300)
target_compile_definitions(test_reports_gallery PRIVATE HVT_REPORTS_GALLERY_DIR="reports_gallery")
