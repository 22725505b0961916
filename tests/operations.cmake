# The family store's operations against the stand-in service, the member
# permissions with their picker, and the family group store. The day and zone
# helpers run once more under fixed zones east, west and on UTC.
add_hvt_test(test_ops_policy SOURCES test_ops_policy.cpp test_ops_support.h LIBS App fakeservice_lib)
add_hvt_test(test_ops_family SOURCES test_ops_family.cpp test_ops_support.h LIBS App fakeservice_lib)
add_hvt_test(test_ops_history SOURCES test_ops_history.cpp test_ops_support.h LIBS App fakeservice_lib)
foreach(tz Asia/Ho_Chi_Minh America/New_York UTC)
  string(REPLACE "/" "_" tz_name ${tz})
  add_hvt_tz_variant(test_ops_history_${tz_name} test_ops_history ${tz})
  add_hvt_tz_variant(test_ops_policy_${tz_name} test_ops_policy ${tz})
endforeach()
add_hvt_test(test_ops_perms SOURCES test_ops_perms.cpp test_ops_support.h LIBS App fakeservice_lib)
target_compile_definitions(test_ops_perms PRIVATE HVT_OPS_GALLERY_DIR="ops_gallery")
add_hvt_test(test_ops_groups SOURCES test_ops_groups.cpp test_ops_support.h LIBS App fakeservice_lib)
