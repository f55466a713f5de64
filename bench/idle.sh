#!/usr/bin/env bash
# Usage: bench/idle.sh PATH-TO-ORVI [SECONDS]
# Starts the island and an idle xmessage on a private Xvfb, lets the island settle into the dot,
# then measures both for SECONDS (default 30): CPU seconds (user + system, all threads), the main
# thread's voluntary context switches (zero when it never wakes; one frame pair on the software GL
# driver costs about twenty) and peak RSS.
set -euo pipefail
program=${1:?usage: idle.sh PATH-TO-ORVI [SECONDS]}
seconds=${2:-30}
settle=12 # the default idle time before the dot is 8 s, plus its animation

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp -noreset 4>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

# In a network namespace of its own: the LAN discovery must not announce to a real network here.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" \
    unshare --net -- "$program" &
island=$!
pids+=($island)
xmessage -geometry +10+600 "idle" &
peer=$!
pids+=($peer)
sleep "$settle"

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wakes() { awk '/^voluntary_ctxt_switches/{print $2}' "/proc/$1/task/$1/status"; }
peak_kb() { awk '/^VmHWM/{print $2}' "/proc/$1/status"; }

cpu0_i=$(cpu $island); cpu0_p=$(cpu $peer)
wake0_i=$(wakes $island); wake0_p=$(wakes $peer)
sleep "$seconds"
cpu1_i=$(cpu $island); cpu1_p=$(cpu $peer)
wake1_i=$(wakes $island); wake1_p=$(wakes $peer)
rss_i=$(peak_kb $island); rss_p=$(peak_kb $peer)
anon_i=$(awk '/^RssAnon/{print $2}' "/proc/$island/status")

report() { # name cpu-ticks wakes peak-kb
    awk -v n="$1" -v c="$2" -v w="$3" -v r="$4" -v t="$ticks" -v s="$seconds" 'BEGIN {
        printf "%-10s %8.3f s CPU  (%6.3f s per idle minute)  %5d main-thread switches  %7.1f MB peak RSS\n",
               n, c / t, c / t * 60 / s, w, r / 1024 }'
}
echo "Idle for ${seconds} s after ${settle} s to settle:"
report island $((cpu1_i - cpu0_i)) $((wake1_i - wake0_i)) "$rss_i"
report xmessage $((cpu1_p - cpu0_p)) $((wake1_p - wake0_p)) "$rss_p"
awk -v a="$anon_i" -v i="$rss_i" -v p="$rss_p" 'BEGIN {
    printf "island anonymous RSS %.1f MB (the rest is shared library pages, mostly the GL driver)\n", a / 1024
    printf "peak RSS ratio island / xmessage: %.1f\n", (p > 0 ? i / p : 0) }'
echo "targets: at most one frame per minute at rest, under 0.05 s CPU per idle minute, under 60 MB RSS"
