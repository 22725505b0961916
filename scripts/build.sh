#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (or $HVT_BUILD_DIR).
# $HVT_CMAKE_ARGS adds CMake settings to the configuration (the sanitizer build
# of scripts/test.sh --sanitize, for instance).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HVT_BUILD_DIR:-$root/build}"

# Paths under the repository are hashed relative to its root and the working
# folder is left out of the hash, so a second clone of the same commit on the
# same machine reuses the first one's compilations.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Without these, ccache refuses every compilation that uses a precompiled
# header (nearly all of core and App) and caches nothing for them.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

if [ ! -f "$build/build.ninja" ] || [ -n "${HVT_CMAKE_ARGS:-}" ]; then
  # shellcheck disable=SC2086 # the settings are separate words
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${HVT_CMAKE_ARGS:-}
fi
cmake --build "$build" --parallel "${HVT_JOBS:-$(nproc)}"
