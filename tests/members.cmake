# The family screens on the stand-in service: co-managers by role, the
# invitation form's checks and the request it sends, joining and the
# invitation banner, pairing a device and replacing one, and the help page;
# and a gallery of them saved under the build folder for a look.
add_hvt_test(test_members SOURCES test_members.cpp LIBS App fakeservice_lib TIMEOUT 300)
add_hvt_test(test_members_gallery SOURCES test_members_gallery.cpp LIBS App fakeservice_lib TIMEOUT 300)
target_compile_definitions(test_members_gallery PRIVATE HVT_MEMBERS_GALLERY_DIR="members_gallery")
# The smart-TV pages under live reports, the guide's brands and the link page.
add_hvt_test(test_members_tv SOURCES test_members_tv.cpp test_dashboard_support.h LIBS App fakeservice_lib)
