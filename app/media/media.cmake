# The WebRTC engine on GStreamer's webrtcbin (with libnice for ICE and the
# DTLS/SCTP elements for data channels). Only the sources of media/ include
# GStreamer; its headers keep it out of every other folder. The include
# folders go to those sources alone, so every other source of App compiles
# with the same command line as before and stays in the compiler cache.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HVT_GST REQUIRED
  gstreamer-1.0>=1.22 gstreamer-webrtc-1.0 gstreamer-sdp-1.0 gstreamer-app-1.0 gstreamer-video-1.0)
file(GLOB HVT_MEDIA_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/media/*.cpp)
set(HVT_GST_SYSTEM_INCLUDES)
foreach(dir ${HVT_GST_INCLUDE_DIRS})
  list(APPEND HVT_GST_SYSTEM_INCLUDES -isystem ${dir})
endforeach()
set_source_files_properties(${HVT_MEDIA_SOURCES} PROPERTIES COMPILE_OPTIONS "${HVT_GST_SYSTEM_INCLUDES}")
target_link_directories(App PRIVATE ${HVT_GST_LIBRARY_DIRS})
target_link_libraries(App PRIVATE ${HVT_GST_LIBRARIES})
