# macOS: the single instance goes through the distributed notification.
if(APPLE)
  enable_language(OBJCXX)
  target_sources(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/window/single_instance_mac.mm)
  target_link_libraries(App PRIVATE "-framework AppKit")
endif()
