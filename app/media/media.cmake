# The WebRTC engine on GStreamer's webrtcbin (with libnice for ICE and the
# DTLS/SCTP elements for data channels). Only the sources of media/ include
# GStreamer; its headers keep it out of every other folder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HVT_GST REQUIRED IMPORTED_TARGET
  gstreamer-1.0>=1.22 gstreamer-webrtc-1.0 gstreamer-sdp-1.0 gstreamer-app-1.0 gstreamer-video-1.0)
target_link_libraries(App PRIVATE PkgConfig::HVT_GST)
