#!/usr/bin/env bash
# Usage: bench/idle.sh PATH-TO-ORVI [SECONDS]
# Starts the island on a private Xvfb with its own D-Bus session, next to an idle xmessage, lets
# the island settle into the dot, then measures both for SECONDS (default 30): CPU seconds per idle
# minute (user + system, all threads), wake-ups per minute of every thread (voluntary context
# switches: a thread that sleeps in the kernel until an event comes has none), and private (dirty)
# and total resident memory.
set -euo pipefail
program=${1:?usage: idle.sh PATH-TO-ORVI [SECONDS]}
seconds=${2:-30}
settle=12 # the default idle time before the dot is 8 s, plus its animation

source "$(dirname "${BASH_SOURCE[0]}")/private_desktop.sh"
"${namespace[@]}" -- "$program" &
island=$!
pids+=($island)
xmessage -geometry +10+600 "idle" 2>/dev/null &
peer=$!
pids+=($peer)
sleep "$settle"
# On a loaded machine the dot's animation can end later: wait until the island has used no CPU for
# three seconds in a row (at most 40 s more).
cpu_now() { awk '{print $14 + $15}' "/proc/$island/stat"; }
quiet=0
for _ in $(seq 40); do
    before=$(cpu_now)
    sleep 1
    [[ $(cpu_now) -eq $before ]] && quiet=$((quiet + 1)) || quiet=0
    [[ $quiet -ge 3 ]] && break
done

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# One line per thread: id, voluntary switches, name.
threads() {
    for task in /proc/$1/task/*; do
        [[ -r $task/status ]] || continue
        awk -v id="${task##*/}" '/^Name:/{n=$2} /^voluntary_ctxt_switches/{v=$2} END {print id, v, n}' \
            "$task/status"
    done
}
kb() { awk -v k="$2:" '$1 == k {s += $2} END {print s + 0}' "/proc/$1/${3:-status}"; }

cpu0_i=$(cpu $island); cpu0_p=$(cpu $peer)
threads $island >"$work/t0"; threads $peer >"$work/p0"
sleep "$seconds"
cpu1_i=$(cpu $island); cpu1_p=$(cpu $peer)
threads $island >"$work/t1"; threads $peer >"$work/p1"
rss_i=$(kb $island VmRSS); rss_p=$(kb $peer VmRSS)
# Private memory is what the process itself wrote (heap, stacks, the GL driver's buffers): its
# dirty private pages. Clean pages of shared libraries count as "private" only while no other
# process maps the same library, which depends on what else runs, so they are left out.
private_i=$(kb $island Private_Dirty smaps_rollup)
private_p=$(kb $peer Private_Dirty smaps_rollup)

per_minute() { awk -v x="$1" -v s="$seconds" 'BEGIN {printf "%.2f", x * 60 / s}'; }
cpu_minute() { awk -v c="$1" -v t="$ticks" -v s="$seconds" 'BEGIN {printf "%.3f", c / t * 60 / s}'; }
wakes_by_thread() { # before after → per thread name: how many, wake-ups per minute of them all
    join <(sort "$1") <(sort "$2") | awk -v s="$seconds" '{
        name = $5; sub(/-[0-9]+$/, "-N", name)
        count[name]++; wakes[name] += $4 - $2 }
        END { for (n in count) printf "    %-16s x%-3d %7.1f wake-ups per minute\n", n, count[n], wakes[n] * 60 / s }' |
        sort -k3 -n -r
}

echo "Idle for ${seconds} s after ${settle} s to settle:"
printf "island    %s s CPU per idle minute, private RSS %.1f MB, total RSS %.1f MB\n" \
    "$(cpu_minute $((cpu1_i - cpu0_i)))" "$(awk -v k=$private_i 'BEGIN{print k/1024}')" \
    "$(awk -v k=$rss_i 'BEGIN{print k/1024}')"
wakes_by_thread "$work/t0" "$work/t1"
printf "xmessage  %s s CPU per idle minute, private RSS %.1f MB, total RSS %.1f MB\n" \
    "$(cpu_minute $((cpu1_p - cpu0_p)))" "$(awk -v k=$private_p 'BEGIN{print k/1024}')" \
    "$(awk -v k=$rss_p 'BEGIN{print k/1024}')"
wakes_by_thread "$work/p0" "$work/p1"
echo "targets: under 0.05 s CPU per idle minute, private RSS under 50 MB"
