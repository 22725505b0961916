# The STUN server group calls fall back on when the server names no ICE server.
# A build setting: the source that reads it compiles alone, so changing it
# rebuilds one file. Empty means none (calls then use host candidates only).
set(HVT_GROUP_CALL_STUN "stun:stun.l.google.com:19302" CACHE STRING "Fallback STUN server of group calls")
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/groups/group_call_stun.cpp
  PROPERTIES COMPILE_DEFINITIONS "HVT_GROUP_CALL_STUN=\"${HVT_GROUP_CALL_STUN}\"")
