#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test through
# CTest, then every fuzz harness for a few seconds on its seeds (when clang with
# libFuzzer is installed; HVT_FUZZ_SECONDS sets the seconds, 0 skips the pass).
#
#   scripts/test.sh [ctest arguments]
#   scripts/test.sh --sanitize [ctest arguments]   the same tests built with
#       AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sanitize=false
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=true
  shift
fi

bash "$root/scripts/install-deps.sh"
if $sanitize; then
  export HVT_BUILD_DIR="${HVT_BUILD_DIR:-$root/build-asan}"
  export HVT_CMAKE_ARGS="-DHVT_SANITIZE=ON -DHVT_BUILD_BENCH=OFF"
  # Every report fails its test; leaks of the libraries underneath are theirs.
  # App is a shared library with hvt_core inside, and a test links hvt_core
  # again: the program's copy of each global takes the place of App's when the
  # library loads, so one copy runs, and the ODR check would only count two.
  # Full stacks for each allocation: GLib is built without frame pointers, and
  # the fast unwinder stops inside it, so a leak could not be told from GLib's own.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:detect_odr_violation=0:fast_unwind_on_malloc=0}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi
build="${HVT_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@")

seconds="${HVT_FUZZ_SECONDS:-3}"
if ! $sanitize && [ "$seconds" != 0 ]; then
  if bash "$root/scripts/fuzz.sh" --available; then
    bash "$root/scripts/fuzz.sh" --ci "$seconds"
  else
    echo "test: clang with libFuzzer is missing; the fuzz pass is skipped"
  fi
fi
