#!/usr/bin/env bash
# Builds the libFuzzer harnesses under fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or $HVT_FUZZ_BUILD_DIR) and runs
# each one in turn.
#
#   scripts/fuzz.sh [seconds]        every harness for that long (default 60),
#                                    growing its corpus in build-fuzz/corpus/
#   scripts/fuzz.sh --ci [seconds]   the short pass of the test command: the
#                                    harnesses of the core readers on their seeds
#                                    for a few seconds (default 3), corpus thrown
#                                    away afterwards
#   scripts/fuzz.sh --available      exits 0 when clang with libFuzzer is here
#
# A harness that finds a fault stops; its input is saved as
# build-fuzz/artifacts/<harness>-crash-… and the script fails. Replay one with
#   build-fuzz/fuzz/<harness> build-fuzz/artifacts/<file>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HVT_FUZZ_BUILD_DIR:-$root/build-fuzz}"

ci=false
case "${1:-}" in
--available)
  command -v clang++ >/dev/null 2>&1 || exit 1
  probe="$(mktemp -d)"
  trap 'rm -rf "$probe"' EXIT
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' >"$probe/p.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1
  exit $?
  ;;
--ci)
  ci=true
  shift
  ;;
esac
seconds="${1:-$($ci && echo 3 || echo 60)}"

if ! bash "$0" --available; then
  echo "fuzz: clang with libFuzzer is missing (scripts/install-deps.sh installs clang and libclang-rt-14-dev)" >&2
  exit 1
fi

# shellcheck source=scripts/ccache-env.sh
. "$root/scripts/ccache-env.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DHVT_FUZZ=ON \
    >/dev/null
fi
if $ci; then
  target=hvt_fuzzers_ci list="$build/fuzzers-ci.txt"
else
  target=hvt_fuzzers list="$build/fuzzers.txt"
fi
cmake --build "$build" --parallel "${HVT_JOBS:-$(nproc)}" --target "$target"

# Leaks count as faults; the harnesses run with no display. hvt_core is a
# static library inside App and again beside it in a program that links both:
# the two copies are the same code, not the fault the ODR check looks for.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_odr_violation=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

mkdir -p "$build/artifacts" "$build/logs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=()
printf '%-24s %12s %10s\n' harness executions exec/s
while read -r name program seeds dict; do
  [ -n "$name" ] || continue
  if $ci; then
    corpus="$work/$name"
  else
    corpus="$build/corpus/$name"
  fi
  mkdir -p "$corpus"
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
    -artifact_prefix="$build/artifacts/$name-")
  [ "$dict" = "-" ] || args+=(-dict="$dict")
  IFS=',' read -r -a seed_dirs <<<"$seeds"
  existing=()
  for dir in "${seed_dirs[@]}"; do
    [ -d "$dir" ] && existing+=("$dir")
  done
  log="$build/logs/$name.log"
  # The first folder takes what the run finds; the seeds are only read.
  if "$program" "${args[@]}" "$corpus" "${existing[@]}" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
    printf '%-24s %12s %10s\n' "$name" "${runs:-?}" "${rate:-?}"
  else
    printf '%-24s %12s\n' "$name" FAILED
    grep -E "ERROR|runtime error|invariant broken|Test unit written|SUMMARY" "$log" | head -n 20 >&2 || tail -n 30 "$log" >&2
    failed+=("$name")
  fi
done <"$list"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found by ${failed[*]}; logs in $build/logs, inputs in $build/artifacts" >&2
  exit 1
fi
