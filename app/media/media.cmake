# The WebRTC engine on GStreamer's webrtcbin (with libnice for ICE and the
# DTLS/SCTP elements for data channels), on the glue it shares with the
# stand-in's child peer (hvt_gst, gst/). Only the sources of media/ include
# GStreamer; its headers keep it out of every other folder. The include
# folders go to those sources alone, so every other source of App compiles
# with the same command line as before and stays in the compiler cache.
file(GLOB HVT_MEDIA_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/media/*.cpp)
set_source_files_properties(${HVT_MEDIA_SOURCES} PROPERTIES COMPILE_OPTIONS "${HVT_GST_SOURCE_OPTIONS}")
target_link_libraries(App PRIVATE hvt_gst)
# The ring tones (made by tools/sounds/make_sounds.py).
qt_add_resources(App hvt_media_sounds PREFIX /sounds BASE ${CMAKE_CURRENT_SOURCE_DIR}/media/sounds
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/media/sounds/incoming.wav ${CMAKE_CURRENT_SOURCE_DIR}/media/sounds/ringback.wav)
