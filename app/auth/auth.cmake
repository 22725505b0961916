# The identity client keeps the refresh token with qtkeychain.
find_package(Qt6Keychain REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(App PRIVATE Qt6Keychain::Qt6Keychain Qt6::DBus)
# secret_store.cpp asks the session bus whether a secret service runs.
target_compile_definitions(App PRIVATE HVT_HAVE_DBUS)
