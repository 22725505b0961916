# The application's own wiring of the pages one feature opens in another,
# every page opened from where a parent opens it.
add_hvt_test(test_app_wiring SOURCES test_app_wiring.cpp test_home_support.h LIBS App fakeservice_lib TIMEOUT 300)
