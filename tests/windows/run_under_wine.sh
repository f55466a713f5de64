#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on a private X server:
#   tests/windows/run_under_wine.sh BUILD-DIR CTEST-ARGS...
# Each run makes a fresh Wine prefix (Windows 10, a 1024×700 virtual desktop for the tray, one
# TrueType font in C:\windows\Fonts), runs CTest on the build folder and removes the prefix again.
# Meant to run inside a network namespace of its own (test.sh does that): the island under test
# announces itself on the LAN.
set -uo pipefail
build=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$@"
fi

export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/orvi-wine-XXXXXX")
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
keeper=
sleeper=
cleanup() {
    [[ -n "$keeper" ]] && kill "$keeper" 2>/dev/null
    [[ -n "$sleeper" ]] && kill "$sleeper" 2>/dev/null
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

t=$SECONDS
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x700 /f >/dev/null 2>&1
wineserver -w
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf; do
    [[ -f "$font" ]] && cp "$font" "$fonts/"
done
echo "Wine prefix ready in $((SECONDS - t)) s ($(wine --version))"
# One server for the whole run, so that each test program starts quickly, and one idle Windows
# program that keeps Wine's own services (explorer, services) running: a service that a test
# program started would hold CTest's output pipe open after the program ended.
wineserver -p
# (Its endless input comes through a pipe of its own, so that the sleep can be ended as well:
# left running, it would hold the output of whoever started this script open.)
mkfifo "$WINEPREFIX/idle-input"
sleep infinity >"$WINEPREFIX/idle-input" &
sleeper=$!
wine cmd <"$WINEPREFIX/idle-input" >/dev/null 2>&1 &
keeper=$!
wine cmd /c exit >/dev/null 2>&1
ctest --test-dir "$build" "$@"
status=$?
"$here/not_checked_under_wine.sh"
exit $status
