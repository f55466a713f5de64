#!/usr/bin/env bash
# The image tools and "PDF sang ảnh" of the two builds on the same fixtures: the Linux build's
# orvi_doc_job and the Windows build's under Wine each run "Nén ảnh", "Sang PNG", "Sang JPG" and
# "Ảnh sang PDF" on a JPEG, a PNG with alpha, a 16-bit PNG, a GIF, a TIFF, a WebP and a photo
# larger than the compression limit, all in a folder with a Vietnamese name, then "PDF sang ảnh" on
# the PDF each made:
#   image_tools_under_wine.sh LINUX-DOC-JOB WINDOWS-DOC-JOB-EXE
# Passes when every output of the Windows build is byte-identical to the Linux build's and the
# messages agree, a truncated file fails in both, and "HEIC sang JPG" without a HEIF decoder (Wine
# has none) fails with the text whose row offers the HEIF extension. One exception: the photos that
# "Nén ảnh" reduces. Linux's libvips runs the Lanczos3 reduction through orc's vector code, which
# rounds differently from the C code of the Windows build (Debian's archive serves no orc source to
# cross-build), so the reduced PNG may differ by 1 level per channel, and the reduced JPEG, whose
# encoder quantises those pixels again, by 2.
set -uo pipefail
linux_job=$1
windows_job=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvi-wine-images-XXXXXX")
cleanup() {
    wine taskkill /f /im "$(basename "$windows_job")" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The fixtures, made once by the Linux side's tools.
fixtures=$work/fixtures
mkdir -p "$fixtures"
convert -size 96x64 gradient:'#d03020-#2040c0' -quality 92 "$fixtures/ảnh chụp.jpg"
convert -size 48x40 gradient:'#10e010-#e01010' \( -size 48x40 gradient:'#ffffff-#202020' \) \
    -alpha off -compose copy-opacity -composite "$fixtures/trong suốt.png"
convert -size 40x30 gradient:'#123456-#fedcba' -depth 16 "$fixtures/sâu 16 bit.png"
convert -size 30x20 xc:'#3366cc' -fill '#ffcc00' -draw 'rectangle 5,5 20,15' "$fixtures/hình động.gif"
convert -size 50x30 plasma:fractal -seed 7 -compress lzw "$fixtures/bản quét.tif" 2>/dev/null ||
    convert -size 50x30 gradient:'#804020-#208040' -compress lzw "$fixtures/bản quét.tif"
convert -size 36x28 gradient:'#aa0000-#0000aa' -quality 80 "$fixtures/trang web.webp"
convert -size 2900x40 gradient:'#000000-#ffffff' -quality 90 "$fixtures/ảnh lớn.jpg"
convert -size 2700x30 gradient:'#ff8000-#0080ff' \( -size 2700x30 gradient:'#ffffff-#404040' \) \
    -alpha off -compose copy-opacity -composite "$fixtures/ảnh lớn trong suốt.png"
# A JPEG cut short inside its header: no image at all.
head -c 100 "$fixtures/ảnh chụp.jpg" >"$work/cut.jpg"
for f in "$fixtures"/*; do
    [[ -s "$f" ]] || { echo "FAILED: fixture $(basename "$f") was not made"; exit 1; }
done

# run_both TOOL NAME FILE...: the tool in both builds, each on its own copy of the fixtures in
# "$work/{linux,windows}/NAME/Thư mục ảnh"; the files are given as names inside that folder.
run_both() {
    local tool=$1 name=$2
    shift 2
    local side dir args
    for side in linux windows; do
        dir="$work/$side/$name/Thư mục ảnh"
        mkdir -p "$dir"
        cp -p "$fixtures"/* "$work/cut.jpg" "$dir/"
    done
    args=()
    for f in "$@"; do args+=("$work/linux/$name/Thư mục ảnh/$f"); done
    "$linux_job" "$tool" "${args[@]}" >"$work/$name.linux.out" 2>"$work/$name.linux.err"
    echo $? >"$work/$name.linux.status"
    args=()
    for f in "$@"; do args+=("$(winepath -w "$work/windows/$name/Thư mục ảnh/$f")"); done
    wine "$windows_job" "$tool" "${args[@]}" 2>/dev/null | tr -d '\r' >"$work/$name.windows.out"
    echo "${PIPESTATUS[0]}" >"$work/$name.windows.status"
}

# The messages of both sides, without the output paths, which differ by system.
messages() { cut -f1,3 "$work/$1.$2.out"; }

# near A B LEVELS: two images of the same size whose channels differ by at most LEVELS of 255.
near() {
    [[ "$(identify -format '%w %h %[channels]' "$1")" == "$(identify -format '%w %h %[channels]' "$2")" ]] || return 1
    local peak
    peak=$(compare -metric PAE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
    [[ "$peak" =~ ^[0-9]+$ ]] && ((peak <= $3 * 257))
}

# same_outputs NAME: every file the Windows side wrote equals the Linux side's, and no side wrote
# a file the other did not.
same_outputs() {
    local name=$1 a b rel
    a=$work/linux/$name
    b=$work/windows/$name
    if ! diff <(cd "$a" && find . -type f | sort) <(cd "$b" && find . -type f | sort) >"$work/$name.list.diff"; then
        fail "$name: the builds wrote different files: $(cat "$work/$name.list.diff")"
        return
    fi
    local reduced=0
    while IFS= read -r rel; do
        cmp -s "$a/$rel" "$b/$rel" && continue
        case "$rel" in
        *"ảnh lớn (nén).jpg") near "$a/$rel" "$b/$rel" 2 && reduced=1 && continue ;;
        *"ảnh lớn trong suốt (nén).png") near "$a/$rel" "$b/$rel" 1 && reduced=1 && continue ;;
        esac
        fail "$name: $rel differs between the builds"
    done < <(cd "$a" && find . -type f -newer "$fixtures" | sort)
    # (The sizes of reduced photos, and so the saving, may differ a little with their bytes.)
    ((reduced)) || [[ "$(messages "$name" linux)" == "$(messages "$name" windows)" ]] ||
        fail "$name: messages differ: linux «$(messages "$name" linux)» windows «$(messages "$name" windows)»"
    echo "$name: $(cd "$a" && find . -type f -newer "$fixtures" | wc -l) outputs identical or, reduced, within bounds"
}

images=("ảnh chụp.jpg" "trong suốt.png" "sâu 16 bit.png" "hình động.gif" "bản quét.tif" "trang web.webp")
touch "$fixtures"
sleep 1
for tool in 6 7 8; do
    run_both "$tool" "tool$tool" "${images[@]}" "ảnh lớn.jpg" "ảnh lớn trong suốt.png"
    for side in linux windows; do
        [[ "$(cat "$work/tool$tool.$side.status")" == 0 ]] || fail "tool $tool failed on $side: $(cat "$work/tool$tool.$side.out")"
    done
    same_outputs "tool$tool"
done

run_both 1 pdf "${images[@]}"
same_outputs pdf
for side in linux windows; do
    pdf=$(find "$work/$side/pdf" -name '*.pdf' | head -1)
    [[ -n "$pdf" ]] || { fail "no PDF on $side"; continue; }
    mkdir -p "$work/$side/pages"
    if [[ $side == linux ]]; then
        "$linux_job" 5 "$pdf" >"$work/pages.linux.out" 2>"$work/pages.linux.err"
    else
        wine "$windows_job" 5 "$(winepath -w "$pdf")" 2>/dev/null | tr -d '\r' >"$work/pages.windows.out"
    fi
    # The page images go beside the PDF: keep them apart from the first comparison.
    mv "$(dirname "$pdf")"/*" (ảnh)" "$work/$side/pages/" 2>/dev/null || fail "no page folder on $side"
done
same_outputs pages

# A file cut inside its header fails in both builds with the same text after its own path.
run_both 8 cut "cut.jpg"
for side in linux windows; do
    [[ "$(cat "$work/cut.$side.status")" == 1 ]] && grep -q '^error' "$work/cut.$side.out" ||
        fail "the truncated file did not fail on $side: $(cat "$work/cut.$side.out")"
done
[[ "$(sed 's/^.*cut\.jpg: //' "$work/cut.linux.out")" == "$(sed 's/^.*cut\.jpg: //' "$work/cut.windows.out")" ]] ||
    fail "the truncated file fails differently: linux «$(cat "$work/cut.linux.out")» windows «$(cat "$work/cut.windows.out")»"

# "HEIC sang JPG" without a HEIF decoder: the text the job row answers with the Store button.
heic_dir="$work/heic/Ảnh iPhone"
mkdir -p "$heic_dir"
if heif-enc -q 90 -o "$heic_dir/IMG_0001.heic" "$fixtures/ảnh chụp.jpg" >/dev/null 2>&1; then
    wine "$windows_job" 12 "$(winepath -w "$heic_dir/IMG_0001.heic")" 2>/dev/null | tr -d '\r' >"$work/heic.out"
    expected=$'error\tWindows chưa đọc được HEIC: cài “HEIF Image Extensions” (miễn phí) từ Microsoft Store rồi thử lại'
    [[ "$(cat "$work/heic.out")" == "$expected" ]] || fail "HEIC without a decoder: $(cat "$work/heic.out")"
    [[ ! -e "$heic_dir/IMG_0001.jpg" ]] || fail "HEIC without a decoder wrote a file"
else
    fail "heif-enc could not make the HEIC fixture"
fi

if ((failures > 0)); then
    for f in "$work"/*.out "$work"/*.err; do
        [[ -s "$f" || "$f" == *.out ]] || continue
        echo "--- $(basename "$f")"
        cat "$f"
    done
    exit 1
fi
echo "the Windows build's image tools write what the Linux build's write"
