#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run command need.
# Only what is missing is installed, so a second run costs a dpkg query and nothing more.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config git ca-certificates openssl
  # Qt 6 and the libraries on top of it
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-websockets-dev qt6-svg-dev
  qt6-positioning-dev qt6-httpserver-dev qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev libssl-dev
  # WebRTC media
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  # a display for the run command on a machine without one
  xvfb xauth
  # a private message bus for the tests of the app lock's gate
  dbus-daemon
  # fonts for the scripts the brand font lacks (Thai, Arabic, CJK, emoji)
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # benchmarks
  libbenchmark-dev
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Assets that are not Debian packages (the brand font) come from the npm registry
# by package name; the script skips what is already there.
fetch_assets() {
  if [ -f "$root/scripts/fetch-assets.sh" ]; then
    bash "$root/scripts/fetch-assets.sh"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  fetch_assets
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root (or install them with sudo apt-get install)." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
fetch_assets
