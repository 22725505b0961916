#!/usr/bin/env bash
# Puts the app lock's polkit action (made by the build) where polkit reads it,
# so that the lock screen's "Unlock with …" can ask the system's authentication
# agent. Without polkit, or without root, the app lock works with the PIN alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HVT_BUILD_DIR:-$root/build}"
actions=/usr/share/polkit-1/actions

policy="$(find "$build/shell" -maxdepth 1 -name '*.unlock.policy' | head -n 1)"
[ -n "$policy" ] || { echo "No polkit action in $build/shell: build first." >&2; exit 1; }
if [ ! -d "$actions" ]; then
  echo "polkit is not installed: the app lock offers the PIN only."
  exit 0
fi
target="$actions/$(basename "$policy")"
cmp -s "$policy" "$target" && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "To unlock with the computer's password or a fingerprint, install the polkit action as root:"
  echo "  sudo install -m 0644 '$policy' '$target'"
  exit 0
fi
install -m 0644 "$policy" "$target"
echo "Installed the app lock's polkit action: $target"
