# The dashboard's device cards: running apps with close and block, missing
# permissions with remind (and pictures of both), the child-app update card on
# a fake clock, and the stand-in's demo devices answering them over a real
# live channel.
add_hvt_test(test_device_cards SOURCES test_device_cards.cpp test_device_cards_support.h test_ops_support.h
  LIBS App fakeservice_lib)
target_compile_definitions(test_device_cards PRIVATE HVT_CARDS_GALLERY_DIR="cards_gallery")
add_hvt_test(test_device_cards_update SOURCES test_device_cards_update.cpp test_device_cards_support.h
  test_ops_support.h LIBS App fakeservice_lib)
add_hvt_test(test_device_cards_live SOURCES test_device_cards_live.cpp test_device_cards_support.h
  LIBS App fakeservice_lib)
