# Start-up, sign-in, the e-mail gate, account deletion and the window shell.
add_hvt_test(test_auth SOURCES test_auth.cpp test_auth_support.h LIBS App fakeservice_lib)
add_hvt_test(test_auth_google SOURCES test_auth_google.cpp test_auth_support.h LIBS App fakeservice_lib)
add_hvt_test(test_auth_screens SOURCES test_auth_screens.cpp test_auth_support.h LIBS App fakeservice_lib)
target_compile_definitions(test_auth_screens PRIVATE HVT_AUTH_GALLERY_DIR="auth_gallery")
add_hvt_test(test_startup SOURCES test_startup.cpp test_auth_support.h LIBS App fakeservice_lib)
add_hvt_test(test_single_instance SOURCES test_single_instance.cpp LIBS App
  ENV "HVT_APP_EXE=$<TARGET_FILE:Halvren_Tavilo_Parent>")
add_dependencies(test_single_instance Halvren_Tavilo_Parent)
