#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (or $HVT_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HVT_BUILD_DIR:-$root/build}"

# Paths under the repository are hashed relative to its root and the working
# folder is left out of the hash, so a second clone of the same commit on the
# same machine reuses the first one's compilations.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# Sources compiled with a precompiled header are cached too.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --parallel "${HVT_JOBS:-$(nproc)}"
