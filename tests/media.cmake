# The WebRTC engine and the session relay. The child side is the stand-in's
# webrtcbin peer; every session stays on 127.0.0.1.
add_hvt_test(test_media_engine SOURCES test_media_engine.cpp test_media_support.h
  LIBS App fakeservice_lib TIMEOUT 120)
target_compile_options(test_media_engine PRIVATE ${HVT_GST_CHANNEL_OPTIONS})
add_hvt_test(test_rc_relay SOURCES test_rc_relay.cpp test_family_store_support.h LIBS App fakeservice_lib TIMEOUT 60)
