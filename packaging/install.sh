#!/bin/sh
# The installer's own step, run by makeself from the unpacked archive with the switches the island
# passes: /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CURRENTUSER /RELAUNCH=1.
#
# On Linux: /VERYSILENT writes nothing to the terminal; /SUPPRESSMSGBOXES and /NORESTART have
# nothing to suppress (the installer never asks anything and never restarts the machine);
# /CURRENTUSER is how it always installs, under ~/.local for the user who runs it; /RELAUNCH=1
# starts the island again once the running one has closed.
set -eu

silent=0
relaunch=0
for arg in "$@"; do
    case "$arg" in
        /VERYSILENT) silent=1 ;;
        /RELAUNCH=1) relaunch=1 ;;
        /SUPPRESSMSGBOXES | /NORESTART | /CURRENTUSER | /RELAUNCH=0) ;;
        *) echo "orvi installer: unknown switch $arg" >&2 ;;
    esac
done

say() {
    if [ "$silent" -eq 0 ]; then echo "$@"; fi
}

: "${HOME:?HOME is not set}"
bin_dir="$HOME/.local/bin"
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$bin_dir" "$apps_dir"

# The program's parts first, where the program looks for them (../lib/orvi from its folder), so
# that the new program never starts without them. Each file is replaced in one step: a copy beside
# the old one, then a rename over it (a running island keeps the file it has mapped).
for part in orvi-*.so; do
    [ -f "$part" ] || continue
    lib_dir="$HOME/.local/lib/orvi"
    mkdir -p "$lib_dir"
    cp "$part" "$lib_dir/.$part.new"
    mv -f "$lib_dir/.$part.new" "$lib_dir/$part"
done
cp orvi "$bin_dir/.orvi.new"
chmod 0755 "$bin_dir/.orvi.new"
mv -f "$bin_dir/.orvi.new" "$bin_dir/orvi"
cat > "$apps_dir/orvi.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Orvi Island
Exec=$bin_dir/orvi
Terminal=false
DESKTOP
say "Orvi $(cat VERSION) installed in $bin_dir"

if [ "$relaunch" -eq 1 ]; then
    # The island closes right after it starts the installer; a second copy would exit at once
    # while the first still holds the single-instance lock, so wait for that lock first.
    lock="${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/orvi-island-$(id -u).lock"
    if [ -e "$lock" ]; then
        flock -w 60 "$lock" true || true
    fi
    cd "$HOME"
    setsid "$bin_dir/orvi" </dev/null >/dev/null 2>&1 &
fi
