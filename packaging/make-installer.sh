#!/bin/sh
# Makes the Linux installer of a release with Debian's makeself:
#   packaging/make-installer.sh VERSION PATH/TO/orvi OUTPUT-FOLDER
# writes OUTPUT-FOLDER/Orvi-Setup-VERSION.run, a self-extracting archive that installs the program
# under ~/.local (see install.sh for the switches). The program must be a build of VERSION
# (cmake -DORVI_VERSION=VERSION): one that says another version would find itself out of date once
# installed and install the same release again. Sign it for the update host with
#   sign-update --key KEY.pem --installer OUTPUT-FOLDER/Orvi-Setup-VERSION.run --version VERSION --url URL
set -eu
if [ $# -ne 3 ]; then
    echo "usage: $0 VERSION PATH/TO/orvi OUTPUT-FOLDER" >&2
    exit 2
fi
version=$1
program=$2
out=$3
# What the program says it is; a build from before --version would start the island, hence the limit.
said=$(timeout 10 "$program" --version </dev/null 2>/dev/null) || said=
if [ "$said" != "orvi $version" ]; then
    echo "make-installer.sh: $program is not a build of version $version (its --version says \"${said:-nothing}\"); build it with -DORVI_VERSION=$version" >&2
    exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/orvi"
# The Linux program loads parts of itself (orvi-documents.so and the like) from shared objects
# built beside it: each one the program names goes into the archive (a program linked whole names
# none and needs none).
for part in $(grep -ao 'orvi-[a-z]*\.so' "$program" | sort -u); do
    if [ ! -f "$(dirname "$program")/$part" ]; then
        echo "make-installer.sh: $program loads $part, which is not beside it" >&2
        exit 1
    fi
    cp "$(dirname "$program")/$part" "$stage/$part"
done
cp "$here/install.sh" "$stage/install.sh"
printf '%s\n' "$version" > "$stage/VERSION"
mkdir -p "$out"
makeself --quiet --nox11 "$stage" "$out/Orvi-Setup-$version.run" "Orvi $version" ./install.sh >/dev/null
echo "$out/Orvi-Setup-$version.run"
