# Calls, ringing, talk, chat and the camera: the engine's send path against
# the stand-in's child peer on 127.0.0.1 (test patterns, no device), and the
# session controllers on a fake engine and clock.
add_hvt_test(test_media_send SOURCES test_media_send.cpp test_media_support.h
  LIBS App fakeservice_lib TIMEOUT 120)
target_compile_options(test_media_send PRIVATE ${HVT_GST_CHANNEL_OPTIONS})
add_hvt_test(test_call_session SOURCES test_call_session.cpp test_fake_engine.h test_family_store_support.h
  LIBS App fakeservice_lib TIMEOUT 60)
add_hvt_test(test_talk_session SOURCES test_talk_session.cpp test_session_support.h test_fake_engine.h
  LIBS App fakeservice_lib TIMEOUT 60)
add_hvt_test(test_camera_session SOURCES test_camera_session.cpp test_session_support.h test_fake_engine.h
  LIBS App fakeservice_lib TIMEOUT 60)
add_hvt_test(test_call_screens SOURCES test_call_screens.cpp test_session_support.h test_fake_engine.h
  test_dashboard_support.h test_gallery_support.h LIBS App fakeservice_lib TIMEOUT 300)
target_compile_definitions(test_call_screens PRIVATE HVT_CALL_GALLERY_DIR="call_gallery")
