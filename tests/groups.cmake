# Family groups: the call's controller with a fake socket and media, the
# groups' rules without widgets, and the screens against the stand-in.
add_hvt_test(test_groups_call SOURCES test_groups_call.cpp test_groups_support.h LIBS App TIMEOUT 60)
