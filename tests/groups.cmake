# Family groups: the call's controller with a fake socket and media, the
# groups' rules without widgets, and the screens against the stand-in.
add_hvt_test(test_groups_call SOURCES test_groups_call.cpp test_groups_support.h LIBS App TIMEOUT 60)
# The mesh end to end: the stand-in's scripted participants are webrtcbin peers.
add_hvt_test(test_groups_mesh SOURCES test_groups_mesh.cpp test_groups_support.h test_media_support.h
  LIBS App fakeservice_lib TIMEOUT 120)
add_hvt_test(test_groups_screens SOURCES test_groups_screens.cpp test_groups_support.h test_ops_support.h
  test_gallery_support.h LIBS App fakeservice_lib TIMEOUT 120)
add_hvt_test(test_groups_gallery SOURCES test_groups_gallery.cpp test_groups_support.h test_ops_support.h
  test_gallery_support.h LIBS App fakeservice_lib TIMEOUT 300)
target_compile_definitions(test_groups_gallery PRIVATE HVT_GROUPS_GALLERY_DIR="groups_gallery")
