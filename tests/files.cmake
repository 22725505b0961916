# The remote file browser: received files, the session against the stand-in's
# child peer on 127.0.0.1, and the screen.
add_hvt_test(test_files_session SOURCES test_files_session.cpp test_files_support.h test_family_store_support.h test_media_support.h
  LIBS App fakeservice_lib TIMEOUT 180)
target_compile_options(test_files_session PRIVATE ${HVT_GST_CHANNEL_OPTIONS})
# The file browser's page against the stand-in's child, and its pictures.
add_hvt_test(test_files_screen SOURCES test_files_screen.cpp test_files_support.h test_media_support.h
  LIBS App fakeservice_lib TIMEOUT 300)
target_compile_options(test_files_screen PRIVATE ${HVT_GST_CHANNEL_OPTIONS})
target_compile_definitions(test_files_screen PRIVATE HVT_FILES_GALLERY_DIR="files_gallery")
