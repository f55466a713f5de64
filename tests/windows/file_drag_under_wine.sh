#!/usr/bin/env bash
# File drags from an X client over a window of the Windows build, which watches them as the island
# does (sys::FileDragWatch), under Wine in the virtual desktop of the Windows stage:
#   file_drag_under_wine.sh XDND-SOURCE DRAG-TARGET-EXE
# The target is 400 × 300 pixels at (100, 100) of the desktop, cut to its top-left 200 × 100. The
# drag over the cut part counts as dragged over, over the cut-away rest of the window or after the
# source leaves it does not, and a drop hands the files to GLFW's drop callback as a WM_DROPFILES
# drop does: the Windows paths of the files, byte for byte (Vietnamese names).
set -uo pipefail
source "$(dirname "$0")/wine_desktop.sh"
source_program=$1
target_exe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvi-wine-drag-XXXXXX")
target=
cleanup() {
    [[ -n "${SOURCE_PID:-}" ]] && kill "$SOURCE_PID" 2>/dev/null
    stop_wine_program "$target" "$(basename "$target_exe")"
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    echo "--- the target window's report"
    cat "$work/target.log"
    exit 1
}

# The target's report, without Windows line ends.
report() { tr -d '\r' <"$work/target.log"; }
last_state() { report | grep -E '^(over|not over)$' | tail -1; }
state_is() { [[ "$(last_state)" == "$1" ]]; }
reported() { report | grep -qxF "$1"; }

mkdir -p "$work/Thư mục"
files=("$work/Thư mục/Tài liệu.txt" "$work/Thư mục/Ảnh chụp màn hình.png")
printf 'nội dung\n' >"${files[0]}"
printf 'png' >"${files[1]}"

wine "$target_exe" >"$work/target.log" 2>&1 &
target=$!
wait_until 120 reported ready || fail "the target window did not register its drop target"

desktop=$(desktop_window)
[[ -n "$desktop" ]] || fail "no Wine desktop window"
read -r ox oy < <(xwininfo -id "$desktop" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}')

coproc SOURCE { "$source_program" "${files[@]}" 2>&1; }
# step COMMAND EXPECTED-REPLY: one command to the drag source.
step() {
    local reply
    echo "$1" >&"${SOURCE[1]}"
    read -r -t 60 reply <&"${SOURCE[0]}" || fail "the drag source did not answer \"$1\""
    [[ "$reply" == "${2:-ok}" ]] || fail "the drag source answered \"$reply\" to \"$1\""
}
# at X Y: the drag at desktop coordinates.
at() { step "position $((ox + $1)) $((oy + $2))"; }

step "enter $desktop"
at 150 150
wait_until 60 state_is over || fail "a drag over the window's region was not seen"
at 400 300
wait_until 60 state_is "not over" || fail "a drag beside the window's region still counts as over it"
at 120 110
wait_until 60 state_is over || fail "the drag back over the region was not seen"
step leave
wait_until 60 state_is "not over" || fail "the drag still counts after the source left"
echo "drag over, beside and away from the window seen"

step "enter $desktop"
at 150 150
wait_until 60 state_is over || fail "the second drag was not seen"
step drop
step finish finished
for f in "${files[@]}"; do
    windows_path="Z:${f//\//\\}"
    wait_until 60 reported "drop $windows_path" || fail "the drop did not hand over $windows_path"
done
[[ $(report | grep -c '^drop ') -eq ${#files[@]} ]] || fail "the drop handed over other files too"
state_is "not over" || fail "the drag still counts after the drop"
echo "the drop handed over: $(report | grep '^drop ' | tr '\n' ' ')"
