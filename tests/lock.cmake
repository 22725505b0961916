# The app lock: settings and PIN with their server record, the lock around the
# session and its screens (with a gallery of them under the build folder), and
# the update manifest.
add_hvt_test(test_lock SOURCES test_lock.cpp test_family_store_support.h test_lock_support.h LIBS App fakeservice_lib)
add_hvt_test(test_lock_screens SOURCES test_lock_screens.cpp test_family_store_support.h test_lock_support.h LIBS App
  fakeservice_lib TIMEOUT 300)
target_compile_definitions(test_lock_screens PRIVATE HVT_LOCK_GALLERY_DIR="lock_gallery")
add_hvt_test(test_updates SOURCES test_updates.cpp test_family_store_support.h LIBS App fakeservice_lib)
# The gate to the computer's own authentication, against scripted polkit and
# fprintd services on a private bus.
add_hvt_test(test_lock_biometrics SOURCES test_lock_biometrics.cpp test_tasks.h LIBS App Qt6::DBus TIMEOUT 60)
