#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (or $HVT_BUILD_DIR).
# $HVT_CMAKE_ARGS adds CMake settings to the configuration (the sanitizer build
# of scripts/test.sh --sanitize, for instance).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HVT_BUILD_DIR:-$root/build}"

# shellcheck source=scripts/ccache-env.sh
. "$root/scripts/ccache-env.sh"

if [ ! -f "$build/build.ninja" ] || [ -n "${HVT_CMAKE_ARGS:-}" ]; then
  # shellcheck disable=SC2086 # the settings are separate words
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${HVT_CMAKE_ARGS:-}
fi
cmake --build "$build" --parallel "${HVT_JOBS:-$(nproc)}"
