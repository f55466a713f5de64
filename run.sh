#!/usr/bin/env bash
# Builds the island and starts it. With no display, it runs on a virtual one (Xvfb) for a few
# seconds and leaves a screenshot in build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")"
./deps/install.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target orvi
program=$(pwd)/build/release/orvi

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    exec "$program"
fi

echo "No display: starting the island on a virtual screen, without network access."
seconds=${ORVI_RUN_SECONDS:-8}
# A machine without a display is a build or test machine: the island runs in a network namespace
# of its own there, so its LAN discovery announces to nobody.
isolate=(unshare --net --)
[[ $(id -u) -eq 0 ]] || isolate=(unshare --net --map-root-user --)
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "${@:4}" "$1" &
    island=$!
    sleep "$2"
    import -window root "$3" || true
    kill "$island" 2>/dev/null || true
    wait "$island" 2>/dev/null || true
' run "$program" "$seconds" "$(pwd)/build/screenshot.png" "${isolate[@]}"
echo "Screenshot: build/screenshot.png"
