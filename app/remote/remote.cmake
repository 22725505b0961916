# Remote control: the session speaks to the engine's data channels, so its one
# source sees the channel's header; every other source of the folder keeps the
# command line (and the compiler-cache entries) of App's other sources.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/remote/remote_controller.cpp
  PROPERTIES COMPILE_OPTIONS "${HVT_GST_CHANNEL_OPTIONS}")
