# The home screen: what it decides (menu entries, tabs, children, move
# candidates, lock all), the screen itself on the stand-in service (bodies,
# layouts, snack bars, live updates), the device-management flows, and a
# gallery of its layouts saved under the build folder for a look.
add_hvt_test(test_home_model SOURCES test_home_model.cpp test_home_support.h LIBS App fakeservice_lib)
add_hvt_test(test_home_screen SOURCES test_home_screen.cpp test_home_support.h LIBS App fakeservice_lib TIMEOUT 300)
add_hvt_test(test_home_flows SOURCES test_home_flows.cpp test_home_support.h LIBS App fakeservice_lib TIMEOUT 300)
add_hvt_test(test_home_gallery SOURCES test_home_gallery.cpp test_home_support.h LIBS App fakeservice_lib TIMEOUT 300)
target_compile_definitions(test_home_gallery PRIVATE HVT_HOME_GALLERY_DIR="home_gallery")
# Every open screen follows a switch of the interface language.
add_hvt_test(test_home_language SOURCES test_home_language.cpp test_home_support.h LIBS App fakeservice_lib TIMEOUT 600)
