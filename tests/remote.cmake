# Remote control: the session on a fake clock and memory channels, its views,
# and a whole session against the stand-in's child peer on 127.0.0.1.
add_hvt_test(test_remote_session SOURCES test_remote_session.cpp test_session_support.h test_fake_engine.h
  LIBS App fakeservice_lib TIMEOUT 120)
add_hvt_test(test_remote_loopback SOURCES test_remote_loopback.cpp test_family_store_support.h test_media_support.h
  LIBS App fakeservice_lib TIMEOUT 180)
target_compile_options(test_remote_loopback PRIVATE ${HVT_GST_CHANNEL_OPTIONS})
add_hvt_test(test_remote_screen SOURCES test_remote_screen.cpp test_family_store_support.h test_media_support.h
  test_gallery_support.h LIBS App fakeservice_lib TIMEOUT 400)
target_compile_options(test_remote_screen PRIVATE ${HVT_GST_CHANNEL_OPTIONS})
# The session core on a fake engine and clock: liveness, failures, what a page leaves.
add_hvt_test(test_session_core SOURCES test_session_core.cpp test_session_support.h test_fake_engine.h
  LIBS App fakeservice_lib TIMEOUT 60)
# Every session kind when the child goes away, against the stand-in on 127.0.0.1.
add_hvt_test(test_session_liveness SOURCES test_session_liveness.cpp test_call_live.h test_files_support.h
  test_family_store_support.h test_media_support.h LIBS App fakeservice_lib TIMEOUT 420)
# Touch screens and trackpads over the remote picture and the screenshot viewer.
add_hvt_test(test_remote_gestures SOURCES test_remote_gestures.cpp test_family_store_support.h test_fake_engine.h
  LIBS App fakeservice_lib)
