# Sourced by the benchmarks that start the island: a private Xvfb with its own D-Bus session and a
# fresh home, and `namespace`, the command prefix that keeps a program in a network namespace of
# its own. Sets DISPLAY, DBUS_SESSION_BUS_ADDRESS, `work` (removed at exit) and `pids` (ended at
# exit); the caller adds what it starts to `pids`.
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
# A session bus as every desktop has one: the tray and the media watcher use it. A socket file, so
# that the island reaches it from its own network namespace.
dbus-daemon --session --nofork --print-address=5 --address="unix:dir=$work" 5>"$work/bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/bus" ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"

# In a network namespace of its own: the LAN discovery must not announce to a real network here.
# Without root a user namespace gives the right to make one.
namespace=(unshare --net)
[[ $(id -u) -eq 0 ]] || namespace+=(--map-root-user)
