# The third-party notices document of the licences page (":/hvt/legal.md").
qt_add_resources(App hvt_legal PREFIX /hvt BASE ${CMAKE_CURRENT_SOURCE_DIR}/legal
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/legal/legal.md)
