# The talk feature's sources compile on their own (outside the batches), so
# that adding one of them leaves every other batch of App as it was.
file(GLOB HVT_TALK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/talk/*.cpp)
set_source_files_properties(${HVT_TALK_SOURCES} PROPERTIES COMPILE_DEFINITIONS "HVT_FEATURE_TALK")
