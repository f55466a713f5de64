#!/usr/bin/env bash
# The real orvi.exe under Wine, in the virtual desktop of the Windows stage (1024 × 700):
#   island_under_wine.sh ORVI-EXE pill|second-copy|start-tab
# pill:        the island appears as the pill at the top centre (screenshot of the desktop);
# second-copy: a second copy exits at once with status 0 while the first keeps running;
# start-tab:   ORVI_TAB opens the panel expanded and pinned (the panel's fill on screen);
# every-tab:   each of the seven tabs opens and is drawn for a while without the island ending;
# vietnamese-pdf: ORVI_PDF naming a PDF in a Vietnamese folder opens the viewer on its red page.
set -uo pipefail
source "$(dirname "$0")/wine_desktop.sh"
exe=$1
check=$2
shots=$(mktemp -d "${TMPDIR:-/tmp}/orvi-wine-shots-XXXXXX")
island=
cleanup() {
    stop_wine_program "$island" orvi.exe
    rm -rf "$shots"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

# pixel X Y: the colour at desktop coordinates as "r,g,b".
pixel() {
    local shot=$shots/shot.png
    import -window "$(desktop_window)" "$shot" 2>/dev/null || return 1
    convert "$shot" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' -crop "1x1+$1+$2" info:
}

start_island() {
    env "$@" wine "$exe" >"$shots/island.log" 2>&1 &
    island=$!
}

# The island is 660 × 440 at the top centre of the 1024-wide desktop: its left edge is at 182.
left=182
pill_differs() {
    local now
    now=$(pixel $((left + 240)) 24) || return 1
    [[ -n "$now" && "$now" != "$background" ]]
}

# A desktop without the island first, to compare with.
wine cmd /c exit >/dev/null 2>&1
wait_until 60 test -n "$(desktop_window)" || true
background=$(pixel $((left + 240)) 24)
background_below=$(pixel $((left + 240)) 200)

case "$check" in
pill)
    start_island
    wait_until 120 pill_differs || fail "no pill at the top centre (still $background)"
    # Below the pill the desktop shows through the window region.
    below=$(pixel $((left + 240)) 200)
    [[ "$below" == "$background_below" ]] || fail "the window is not cut to the pill ($below, was $background_below)"
    echo "pill shown: $(pixel $((left + 240)) 24) over the desktop's $background"
    # The screenshot stays beside the program for a look.
    cp "$shots/shot.png" "$(dirname "$exe")/pill-under-wine.png"
    ;;
second-copy)
    start_island
    wait_until 120 pill_differs || fail "the first copy shows no pill"
    timeout 120 wine "$exe" >"$shots/second.log" 2>&1
    status=$?
    [[ $status -eq 0 ]] || fail "the second copy ended with $status"
    kill -0 "$island" 2>/dev/null || fail "the first copy ended too"
    pill_differs || fail "the first copy's pill is gone"
    echo "second copy left with status 0; the first still runs"
    ;;
start-tab)
    start_island ORVI_TAB=3
    panel_shown() { [[ "$(pixel $((left + 330)) 300)" == "7,9,16" ]]; }
    wait_until 120 panel_shown || fail "no open panel at the start tab ($(pixel $((left + 330)) 300))"
    sleep 1
    panel_shown || fail "the panel closed again although ORVI_TAB pins it"
    echo "ORVI_TAB=3 opened the panel"
    ;;
every-tab)
    # Whatever a tab draws there, the open panel covers the desktop below the pill.
    desktop_there=$(pixel $((left + 330)) 300)
    edge_shown() {
        local now
        now=$(pixel $((left + 330)) 300) || return 1
        [[ -n "$now" && "$now" != "$desktop_there" ]]
    }
    for tab in 0 1 2 3 4 5 6; do
        start_island ORVI_TAB=$tab
        wait_until 120 edge_shown || fail "tab $tab: no open panel (still $desktop_there)"
        sleep 2
        kill -0 "$island" 2>/dev/null || fail "tab $tab: the island ended ($(tail -5 "$shots/island.log"))"
        edge_shown || fail "tab $tab: the panel closed again"
        stop_wine_program "$island" orvi.exe
        island=
        gone() { ! edge_shown; }
        wait_until 120 gone || fail "tab $tab: the island did not end"
        echo "tab $tab drawn"
    done
    ;;
vietnamese-pdf)
    # One page filled with pure red, in a folder and under a name outside the ANSI code page.
    pdf_dir="$shots/Tài liệu Việt"
    mkdir -p "$pdf_dir"
    python3 - "$pdf_dir/Báo cáo ệ.pdf" <<'PY'
import sys
content = b"1 0 0 rg 0 0 300 300 re f"
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>",
           b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
out, offsets = b"%PDF-1.4\n", []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
    # Red pixels anywhere on the desktop: the viewer shows the page.
    red_pixels() {
        import -window "$(desktop_window)" "$shots/viewer.png" 2>/dev/null || { echo 0; return; }
        convert "$shots/viewer.png" -alpha off -fuzz 5% -transparent red -alpha extract -negate \
            -format '%[fx:int(mean*w*h)]' info:
    }
    page_shown() { (($(red_pixels) > 5000)); }
    start_island ORVI_PDF="$(winepath -w "$pdf_dir/Báo cáo ệ.pdf")"
    wait_until 120 page_shown || fail "the viewer shows no page of the Vietnamese ORVI_PDF ($(red_pixels) red pixels)"
    echo "ORVI_PDF in a Vietnamese folder opened: $(red_pixels) red pixels of its page"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
