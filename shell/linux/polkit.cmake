# The app lock's polkit action (app/lock/biometric_gate.cpp asks for it by
# name): the bundle identifier followed by ".unlock", its text in every
# language of the catalogue. scripts/install-polkit-action.sh puts it where
# polkit reads it for the run command; `cmake --install` does for a package.
set(HVT_POLKIT_ACTION "${HVT_BUNDLE_ID}.unlock")
set(HVT_POLKIT_DESCRIPTIONS "")
set(HVT_POLKIT_MESSAGES "")
file(GLOB _hvt_text_tables ${PROJECT_SOURCE_DIR}/app/l10n/tables/??.json)
foreach(_table ${_hvt_text_tables})
  get_filename_component(_lang ${_table} NAME_WE)
  file(READ ${_table} _json)
  string(JSON _text GET "${_json}" texts moHalvrenTavilo)
  string(REPLACE "&" "&amp;" _text "${_text}")
  string(REPLACE "<" "&lt;" _text "${_text}")
  string(REPLACE ">" "&gt;" _text "${_text}")
  if(_lang STREQUAL "en")
    set(HVT_POLKIT_MESSAGE "${_text}")
  else()
    string(APPEND HVT_POLKIT_DESCRIPTIONS "\n    <description xml:lang=\"${_lang}\">${_text}</description>")
    string(APPEND HVT_POLKIT_MESSAGES "\n    <message xml:lang=\"${_lang}\">${_text}</message>")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_hvt_text_tables})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/linux/polkit-action.policy.in
  ${CMAKE_CURRENT_BINARY_DIR}/${HVT_POLKIT_ACTION}.policy @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${HVT_POLKIT_ACTION}.policy DESTINATION share/polkit-1/actions)
