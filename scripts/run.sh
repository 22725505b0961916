#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts the stand-in service
# with its demo family on 127.0.0.1 and opens the application pointed at it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HVT_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/install-polkit-action.sh"

log="$(mktemp -t hvt-fakeservice.XXXXXX)"
"$build/tools/fakeservice/fakeservice" --port "${HVT_FAKE_PORT:-0}" >"$log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; rm -f "$log"' EXIT

url=""
for _ in $(seq 1 100); do
  url="$(sed -n 's/^listening //p' "$log" | head -n 1)"
  [ -n "$url" ] && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "The stand-in service did not start." >&2; cat "$log" >&2; exit 1; }
echo "Stand-in service at $url"
grep -E "^(demo parent|unverified parent|Google sign-in):" "$log" || true

# The map's public tile services are the stand-in's drawings too: the run asks
# nothing of any server beyond 127.0.0.1.
export HVT_TILE_ORIGIN="$url"
app=("$build/shell/Halvren_Tavilo_Parent" --server "$url" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running on a virtual X server (xvfb-run); nothing will appear on screen."
  xvfb-run -a -s "-screen 0 1280x800x24" "${app[@]}"
else
  "${app[@]}"
fi
