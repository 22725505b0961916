# The WebRTC engine and the session relay. The child side is the stand-in's
# webrtcbin peer; every session stays on 127.0.0.1.
# It reaches into GStreamer (the teardowns in flight, webrtcbins alive, glib's
# spare threads), so it sees GStreamer's headers and links the glue. A vanished
# peer is given up after eight seconds of real time, hence the longer limit.
add_hvt_test(test_media_engine SOURCES test_media_engine.cpp test_media_support.h
  LIBS App fakeservice_lib hvt_gst TIMEOUT 300)
target_compile_options(test_media_engine PRIVATE ${HVT_GST_CHANNEL_OPTIONS})
target_include_directories(test_media_engine SYSTEM PRIVATE ${HVT_GST_INCLUDE_DIRS})
add_hvt_test(test_rc_relay SOURCES test_rc_relay.cpp test_family_store_support.h LIBS App fakeservice_lib TIMEOUT 60)
