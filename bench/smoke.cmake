# Every benchmark once at a tiny size, so that none stops working unseen: a
# run, not a timing (the figures of such a run mean nothing). The entries are
# labelled bench-smoke: `ctest -L bench-smoke` runs them alone, `-LE bench-smoke`
# leaves them out. Included by tests/CMakeLists.txt, where CTest is on.
function(add_bench_smoke name)
  if(NOT TARGET ${name})
    return()
  endif()
  add_test(NAME ${name}_smoke COMMAND ${name} ${ARGN})
  set_tests_properties(${name}_smoke PROPERTIES LABELS bench-smoke TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# Google Benchmark programs: one iteration of each case; a case that gives up
# says so in its output, not in the exit code.
foreach(name bench_core_catalogs bench_core_wire bench_session_status)
  add_bench_smoke(${name} --benchmark_min_time=0)
  if(TEST ${name}_smoke)
    set_tests_properties(${name}_smoke PROPERTIES FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endforeach()
add_bench_smoke(bench_app_filter --apps 50 --rounds 1)
add_bench_smoke(bench_call_setup 1)
add_bench_smoke(bench_files_download --mib 1)
add_bench_smoke(bench_groups_call 1)
add_bench_smoke(bench_home --quick --counts 10 --iterations 2 --flood-seconds 1 --flood-devices 10)
add_bench_smoke(bench_hostile_service --cases idle,error-text)
add_bench_smoke(bench_location)
add_bench_smoke(bench_remote_input --mib 1)
add_bench_smoke(bench_remote_latency --seconds 1)
add_bench_smoke(bench_session_soak 1)
add_bench_smoke(bench_shots_gallery --shots 10)
