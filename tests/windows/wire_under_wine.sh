#!/usr/bin/env bash
# The LAN protocol between the two builds: the Windows peer under Wine (in this stage's network
# namespace, where the Wine server makes its sockets) and the Linux peer (in a namespace of its own,
# joined by a veth pair) each send a text and a small folder to the other:
#   wire_under_wine.sh LINUX-PEER WINDOWS-PEER-EXE
# Passes when both texts arrive, both folders arrive byte-identical, and each batch shows the same
# six-digit code on both sides. Then the Linux peer, as a sender of its own, offers entry paths
# that Windows would take as another drive, a device, a stream or a changed name: each must fail
# with "bad path" and leave nothing anywhere, while the plain ones land in the Windows inbox.
# Exits 77 (skipped) where namespaces cannot be made.
set -uo pipefail
linux_peer=$1
windows_peer=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvi-wire-XXXXXX")
ns=orviwire$$
veth_here=owh$$
veth_there=owt$$
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wine taskkill /f /im orvi_wire_peer.exe >/dev/null 2>&1
    ip link del "$veth_here" 2>/dev/null
    ip netns del "$ns" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    echo "--- Linux peer"; cat "$work/linux.log"
    echo "--- Windows peer"; cat "$work/windows.log"
    exit 1
}

if [[ $(id -u) -ne 0 ]] || ! ip netns add "$ns" 2>/dev/null; then
    echo "skipped: network namespaces need root and the ip tool"
    exit 77
fi
ip link add "$veth_here" type veth peer name "$veth_there" netns "$ns" || exit 77
ip addr add 10.232.7.1/24 dev "$veth_here"
ip link set "$veth_here" up
ip route add default dev "$veth_here" 2>/dev/null
ip -n "$ns" link set lo up
ip -n "$ns" addr add 10.232.7.2/24 dev "$veth_there"
ip -n "$ns" link set "$veth_there" up
# The limited broadcast 255.255.255.255 needs a route; these lead only to the pair.
ip -n "$ns" route add default dev "$veth_there"

# A small folder on each side: nested, a Vietnamese name, an empty file and a few binary bytes.
make_folder() {
    local root=$1/$2
    mkdir -p "$root/sub/sâu"
    printf 'tệp một\n' >"$root/một.txt"
    : >"$root/sub/empty.bin"
    head -c 70000 /dev/urandom >"$root/sub/sâu/random.bin"
}
make_folder "$work/from-linux" "Thư mục Linux"
make_folder "$work/from-windows" "Thư mục Windows"
mkdir -p "$work/inbox-linux" "$work/inbox-windows"

# Refused by the Windows receiver, each in a batch of its own.
bad_entries=("d17/c:windows/escaped-c.txt" "d16/Z:sub/escaped-z.txt" "x/D:Data/evil.exe" "COM1" "aux.txt"
    "d3/COM1" "NUL.txt" "a.txt:evil" "d/lpt¹.log" "trail./x.txt" "d/q?.txt")
long_name=$(printf 'n%.0s' {1..251}).txt
good_entries=("COM10.txt" "$long_name")
entry_args=()
for rel in "${bad_entries[@]}" "${good_entries[@]}"; do entry_args+=(--send-entry "$rel"); done

COMPUTERNAME=MayLinux ip netns exec "$ns" "$linux_peer" "$work/inbox-linux" --send-text "Chào từ Linux" \
    --send-folder "$work/from-linux/Thư mục Linux" "${entry_args[@]}" >"$work/linux.log" 2>&1 &
pids+=($!)
COMPUTERNAME=MayWindows wine "$windows_peer" "$(winepath -w "$work/inbox-windows")" --send-text "Chào từ Windows" \
    --send-folder "$(winepath -w "$work/from-windows/Thư mục Windows")" >"$work/windows.log" 2>&1 &
pids+=($!)

done_both() {
    grep -q "^event 0 .* Chào từ Windows" "$work/linux.log" 2>/dev/null &&
        grep -q "^event 0 .* Chào từ Linux" "$work/windows.log" 2>/dev/null &&
        grep -q "^event 1 " "$work/linux.log" && grep -q "^event 1 " "$work/windows.log" &&
        grep -q "^sending " "$work/linux.log" && grep -q "^sending " "$work/windows.log"
}
deadline=$((SECONDS + 180))
until done_both; do
    ((SECONDS < deadline)) || fail "the exchange did not finish"
    sleep 0.5
done
tr -d '\r' <"$work/windows.log" >"$work/windows.txt"

diff -r "$work/from-linux/Thư mục Linux" "$work/inbox-windows/Thư mục Linux" || fail "the Linux folder differs on Windows"
diff -r "$work/from-windows/Thư mục Windows" "$work/inbox-linux/Thư mục Windows" ||
    fail "the Windows folder differs on Linux"
# The code shows as two groups of three digits.
code_of() { sed -n "s/^$2 \([0-9]\{3\} [0-9]\{3\}\)\( .*\)\?$/\1/p" "$1" | head -1; }
linux_sent=$(code_of "$work/linux.log" sending)
windows_offered=$(code_of "$work/windows.txt" offer)
windows_sent=$(code_of "$work/windows.txt" sending)
linux_offered=$(code_of "$work/linux.log" offer)
[[ -n "$linux_sent" && "$linux_sent" == "$windows_offered" ]] ||
    fail "codes of the Linux batch: sender $linux_sent, receiver $windows_offered"
[[ -n "$windows_sent" && "$windows_sent" == "$linux_offered" ]] ||
    fail "codes of the Windows batch: sender $windows_sent, receiver $linux_offered"

# The raw entries: every batch ended (the receiver closed it), the refused ones with "bad path".
entries_total=$((${#bad_entries[@]} + ${#good_entries[@]}))
deadline=$((SECONDS + 120))
until [[ $(grep -c '^entry-sent ' "$work/linux.log") -ge $entries_total ]]; do
    ((SECONDS < deadline)) || fail "the raw entries were not all sent"
    sleep 0.5
done
tr -d '\r' <"$work/windows.log" >"$work/windows.txt"
refused=$(grep -c '^event 3 .* bad path$' "$work/windows.txt")
[[ $refused -eq ${#bad_entries[@]} ]] || fail "$refused of ${#bad_entries[@]} entry paths refused with \"bad path\""
landed=$(cd "$work/inbox-windows" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | LC_ALL=C sort)
expected=$(printf '%s\n' "Thư mục Linux" "${good_entries[@]}" | LC_ALL=C sort)
[[ "$landed" == "$expected" ]] || fail "the Windows inbox holds: $landed"
for rel in "${good_entries[@]}"; do
    [[ $(cat "$work/inbox-windows/$rel") == pwned ]] || fail "$rel did not arrive whole"
done
# Where an escaped file would have gone: the drives' folders and the peer's current folder.
for spot in "$WINEPREFIX/drive_c/windows/escaped-c.txt" "$WINEPREFIX/drive_c/escaped-c.txt" /sub/escaped-z.txt \
    "$WINEPREFIX/drive_c/Data" "$PWD/sub" "$PWD/escaped-c.txt" "$PWD/Data" "$PWD/evil.exe"; do
    [[ ! -e "$spot" ]] || fail "a received file reached $spot"
done
echo "texts and folders crossed both ways; codes $linux_sent and $windows_sent match on both sides;" \
    "$refused entry paths refused, the plain ones received"
