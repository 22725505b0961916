#!/usr/bin/env bash
# Fetches the assets that are not Debian packages into .cache/ (git-ignored):
# the Be Vietnam Pro typeface (SIL Open Font License) from its npm package.
# Called by install-deps.sh on every run: when the files are present and match
# their checksums it does nothing. The build works without them (the app then
# falls back to the system font), so a failed download warns and does not fail.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/.cache/fonts"
package="@expo-google-fonts/be-vietnam-pro"
version="0.4.1"

# Path inside the package, then the SHA-256 of that file in the pinned version.
files=(
  "400Regular/BeVietnamPro_400Regular.ttf cb6f53d6fd56316356c55b067474d9621c27b7182b124063b8f6eab6acef63bd"
  "500Medium/BeVietnamPro_500Medium.ttf f493144cb53c78c6f0819bc9b73de274486618ac609bc92b3b79d4efc76f95c6"
  "600SemiBold/BeVietnamPro_600SemiBold.ttf 04db63d2a82dd4bb35ba25e00dab1d12febcd0e917856b174b71a24d6f0c9afa"
  "700Bold/BeVietnamPro_700Bold.ttf 2fe6c3f9dbb65f61554d530c16b2eb4ec32ca437dc8f9999a6ec0f6403b30bfe"
  "LICENSE_FONT 6b7f8f73609a25ea78c891e34cf37b06f8a676b7ea986e941e43b009110f2a85"
)

warn() { echo "fetch-assets: $*" >&2; }

all_present() {
  local entry path sum
  for entry in "${files[@]}"; do
    read -r path sum <<<"$entry"
    [ -f "$dest/$(basename "$path")" ] || return 1
    echo "$sum  $dest/$(basename "$path")" | sha256sum --check --status - || return 1
  done
}

if all_present; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "fetch-assets: installing npm"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends npm >/dev/null ||
      { apt-get update -qq && apt-get install -y -qq --no-install-recommends npm >/dev/null; } ||
      { warn "could not install npm; the app will use the system font"; exit 0; }
  else
    warn "npm is missing (run as root to install it); the app will use the system font"
    exit 0
  fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "fetch-assets: fetching $package@$version"
if ! (cd "$work" && npm pack --silent --ignore-scripts --cache "$work/npm-cache" "$package@$version" >/dev/null); then
  warn "npm pack failed; the app will use the system font"
  exit 0
fi

tarball="$(find "$work" -maxdepth 1 -name '*.tgz' | head -n 1)"
mkdir -p "$work/x"
members=()
for entry in "${files[@]}"; do
  read -r path _ <<<"$entry"
  members+=("package/$path")
done
if ! tar -xzf "$tarball" -C "$work/x" "${members[@]}"; then
  warn "the package lacks the expected files; the app will use the system font"
  exit 0
fi

# Check every file before any of them lands, so the folder is all or nothing.
for entry in "${files[@]}"; do
  read -r path sum <<<"$entry"
  if ! echo "$sum  $work/x/package/$path" | sha256sum --check --status -; then
    warn "checksum mismatch for $path; the app will use the system font"
    exit 0
  fi
done

mkdir -p "$dest"
for entry in "${files[@]}"; do
  read -r path _ <<<"$entry"
  install -m 0644 "$work/x/package/$path" "$dest/$(basename "$path")"
done
echo "fetch-assets: fonts in $dest"
