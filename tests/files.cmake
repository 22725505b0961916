# The remote file browser: received files, the session against the stand-in's
# child peer on 127.0.0.1, and the screen.
add_hvt_test(test_files_session SOURCES test_files_session.cpp test_family_store_support.h test_media_support.h
  LIBS App fakeservice_lib TIMEOUT 180)
