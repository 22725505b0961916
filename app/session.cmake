# The identity client, its secret storage and the session.
find_package(Qt6Keychain REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(App PRIVATE Qt6Keychain::Qt6Keychain Qt6::DBus)
# secret_store.cpp asks the session bus whether a secret service runs.
target_compile_definitions(App PRIVATE HVT_HAVE_DBUS)

# The third-party notices document of the licences page.
qt_add_resources(App hvt_legal PREFIX /hvt BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/legal.md)

# macOS: the single instance goes through the distributed notification.
if(APPLE)
  enable_language(OBJCXX)
  target_sources(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/single_instance_mac.mm)
  target_link_libraries(App PRIVATE "-framework AppKit")
endif()
