#!/usr/bin/env bash
# Cross-builds, for the Windows build, the libraries that Debian ships no mingw-w64 package for,
# from Debian's own source packages: static, x86-64, posix threads, with their tests, documents and
# tools left out. The result is a prefix in the user's cache, named after the source versions, the
# toolchain and this script, so a second run on the same machine only prints where it is.
#
#   deps/win64-libs.sh        builds what is missing and prints the prefix as its last line
#
# The Debian packages it needs (mingw-w64, dpkg-dev, googletest, nlohmann-json3-dev) are listed in
# deps/debian-packages.txt and installed by deps/install.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
triple=x86_64-w64-mingw32
sources=(glfw3 imgui freetype fmtlib utf8proc openssl curl qpdf libjpeg-turbo poppler)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orvi
mkdir -p "$cache"

log() { echo "win64-libs: $*" >&2; }

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# apt-get source needs deb-src entries: the same archives, suites and keys as the binary ones.
has_deb_src() {
    grep -qsE '^\s*(Types:.*deb-src|deb-src\s)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src; then
    log "adding deb-src entries for the running Debian release"
    entries=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        grep -qE '^URIs:.*debian' "$f" || continue
        entries+=$(sed -e 's/^Types:.*$/Types: deb-src/' "$f")$'\n\n'
    done
    if [[ -z "$entries" && -f /etc/apt/sources.list ]]; then
        entries=$(sed -n 's/^deb\s/deb-src /p' /etc/apt/sources.list)
        printf '%s\n' "$entries" | "${sudo[@]}" tee /etc/apt/sources.list.d/orvi-deb-src.list >/dev/null
    else
        printf '%s' "$entries" | "${sudo[@]}" tee /etc/apt/sources.list.d/orvi-deb-src.sources >/dev/null
    fi
    for attempt in 1 2 3 4 5; do
        "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq && break
        log "apt-get update failed (attempt $attempt), the package lists may be locked; retrying"
        sleep 20
    done
fi

# The key: every source version the archive offers for each library, the versions of the Debian
# packages used as they are, the compiler and this script with its patches.
key_input() {
    for s in "${sources[@]}"; do
        echo "$s $(apt-cache showsrc --only-source "$s" 2>/dev/null | awk '/^Version:/{print $2}' | sort | tr '\n' ' ')"
    done
    dpkg-query -W -f='${Package} ${Version}\n' googletest nlohmann-json3-dev libz-mingw-w64-dev
    "$triple-g++-posix" --version | head -1
    cat "$0" "$here"/win64/*
}
key=$(key_input | sha256sum | cut -c1-16)
prefix=$cache/win64-$key
if [[ -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi

# One build at a time per prefix; a second caller waits for it and then reuses it.
exec 9>"$prefix.lock"
flock 9
if [[ -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi
start=$SECONDS
rm -rf "$prefix"
mkdir -p "$prefix"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvi-win64-XXXXXX")
trap 'rm -rf "$work"' EXIT
log "building into $prefix (logs in $prefix/logs)"
mkdir -p "$prefix/logs"

# fetch NAME: unpacks the Debian source of NAME into $work/NAME. Security updates can be listed a
# little before the mirror serves their files: then the newest version that downloads is taken.
fetch() {
    local name=$1 dir=$work/dl-$1 v
    mkdir -p "$dir"
    (
        cd "$dir"
        if ! apt-get source --download-only -qq "$name" >/dev/null 2>&1; then
            rm -f ./*
            local fetched=
            for v in $(apt-cache showsrc --only-source "$name" | awk '/^Version:/{print $2}' | sort -rV); do
                if apt-get source --download-only -qq "$name=$v" >/dev/null 2>&1; then
                    fetched=$v
                    break
                fi
                rm -f ./*
            done
            [[ -n "$fetched" ]] || { log "no version of $name could be downloaded"; exit 1; }
        fi
        dpkg-source -x --no-copy ./*.dsc "$work/$name" >/dev/null
        basename ./*.dsc .dsc >>"$prefix/versions.txt"
    )
}

jobs=$(nproc)
cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DORVI_WIN64_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -DBUILD_TESTING=OFF -Wno-dev)

# cmake_build NAME SOURCE-DIR [CMAKE-ARGS...]: configure, build and install one CMake project.
cmake_build() {
    local name=$1 src=$2
    shift 2
    cmake -S "$src" -B "$work/build-$name" "${cmake_common[@]}" "$@"
    cmake --build "$work/build-$name" -j"$jobs"
    cmake --install "$work/build-$name"
}

build_glfw() {
    fetch glfw3
    cmake_build glfw "$work/glfw3" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}

build_freetype() {
    fetch freetype
    # With zlib, not its own copy of it: that copy's symbols would clash with zlib's in one program.
    cmake_build freetype "$work/freetype" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include"
}

build_fmt() {
    fetch fmtlib
    cmake_build fmt "$work/fmtlib" -DFMT_DOC=OFF -DFMT_TEST=OFF
}

build_utf8proc() {
    fetch utf8proc
    cmake_build utf8proc "$work/utf8proc" -DUTF8PROC_ENABLE_TESTING=OFF
}

build_openssl() {
    fetch openssl
    cd "$work/openssl"
    ./Configure mingw64 no-shared no-tests no-module --prefix="$prefix" --libdir=lib \
        CC="$triple-gcc-posix" AR="$triple-ar" RANLIB="$triple-ranlib" RC="$triple-windres" \
        -D_WIN32_WINNT=0x0A00
    make -j"$jobs" build_libs
    make install_dev
}

build_curl() {
    fetch curl
    cmake_build curl "$work/curl" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DENABLE_UNICODE=ON \
        -DBUILD_CURL_EXE=OFF -DCURL_DISABLE_LDAP=ON -DUSE_WIN32_IDN=ON -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_MANUAL=OFF \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include"
}

build_jpeg() {
    fetch libjpeg-turbo
    cmake_build jpeg "$work/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=ON
    # The command-line tools are installed along with the library; the prefix holds libraries only.
    rm -f "$prefix"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom}.exe
}

build_qpdf() {
    fetch qpdf
    # The import library is lower-case in mingw-w64; the name only matters on a case-sensitive host.
    sed -i 's/Advapi32/advapi32/g' "$work/qpdf/CMakeLists.txt" "$work/qpdf/libqpdf/CMakeLists.txt"
    cmake -S "$work/qpdf" -B "$work/build-qpdf" "${cmake_common[@]}" -DBUILD_STATIC_LIBS=ON \
        -DREQUIRE_CRYPTO_NATIVE=ON -DUSE_IMPLICIT_CRYPTO=OFF -DBUILD_DOC=OFF -DINSTALL_EXAMPLES=OFF \
        -DINSTALL_MANUAL=OFF -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include"
    cmake --build "$work/build-qpdf" -j"$jobs" --target libqpdf
    cmake --install "$work/build-qpdf" --component dev
    cmake --install "$work/build-qpdf" --component Unspecified
}

build_poppler() {
    fetch poppler
    # Debian has no iconv for mingw-w64; poppler-cpp needs only UTF-8 <-> UTF-16LE from it.
    mkdir -p "$work/iconv"
    cp "$here/win64/iconv.h" "$work/iconv/"
    "$triple-gcc-posix" -O2 -c "$here/win64/iconv.c" -I"$work/iconv" -o "$work/iconv/iconv.o"
    "$triple-ar" rcs "$work/iconv/libiconv.a" "$work/iconv/iconv.o"
    cp "$work/iconv/libiconv.a" "$prefix/lib/"
    cmake_build poppler "$work/poppler" -DFONT_CONFIGURATION=win32 -DENABLE_UTILS=OFF -DENABLE_CPP=ON \
        -DENABLE_GLIB=OFF -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_QT5=OFF -DENABLE_QT6=OFF \
        -DENABLE_BOOST=OFF -DENABLE_LIBCURL=OFF -DENABLE_ZLIB=OFF -DENABLE_NSS3=OFF -DENABLE_GPGME=OFF \
        -DENABLE_LCMS=OFF -DENABLE_LIBOPENJPEG=none -DENABLE_DCTDECODER=none -DWITH_JPEG=OFF -DWITH_PNG=OFF \
        -DWITH_TIFF=OFF -DWITH_NSS3=OFF -DWITH_Cairo=OFF -DWITH_GLIB=OFF -DWITH_GTK=OFF \
        -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF \
        -DBUILD_MANUAL_TESTS=OFF -DRUN_GPERF_IF_PRESENT=OFF -DENABLE_RELOCATABLE=OFF \
        -DICONV_INCLUDE_DIR="$work/iconv" -DICONV_LIBRARIES="$prefix/lib/libiconv.a" \
        -DICONV_SECOND_ARGUMENT_IS_CONST=OFF -DFREETYPE_DIR="$prefix" \
        -DCMAKE_DISABLE_FIND_PACKAGE_Fontconfig=ON
}

# ImGui has no build system of its own: the core, the GLFW and OpenGL 3 backends, the FreeType font
# builder and the std::string helpers, laid out as Debian's libimgui-dev lays them out.
build_imgui() {
    fetch imgui
    local src=$work/imgui inc=$prefix/include/imgui out=$work/build-imgui
    mkdir -p "$inc/backends" "$out"
    local files=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
        backends/imgui_impl_glfw.cpp backends/imgui_impl_opengl3.cpp misc/freetype/imgui_freetype.cpp
        misc/cpp/imgui_stdlib.cpp)
    local pids=() f
    for f in "${files[@]}"; do
        "$triple-g++-posix" -std=c++17 -O2 -c "$src/$f" -I"$src" -I"$src/backends" \
            -I"$prefix/include" -I"$prefix/include/freetype2" -o "$out/$(basename "$f" .cpp).o" &
        pids+=($!)
    done
    for f in "${pids[@]}"; do wait "$f"; done
    "$triple-ar" rcs "$prefix/lib/libimgui.a" "$out"/*.o
    cp "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h "$src"/imstb_*.h "$inc/"
    cp "$src"/misc/freetype/imgui_freetype.h "$src"/misc/cpp/imgui_stdlib.h "$inc/"
    cp "$src"/backends/imgui_impl_glfw.h "$src"/backends/imgui_impl_opengl3.h \
        "$src"/backends/imgui_impl_opengl3_loader.h "$inc/backends/"
}

build_googletest() {
    cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_json() {
    mkdir -p "$prefix/include"
    cp -r /usr/include/nlohmann "$prefix/include/"
}

# run STEP: runs build_STEP with its output in the log; on failure shows the end of the log.
# (The step runs outside any condition or && / || list: inside one, bash would ignore set -e.)
run() {
    local step=$1 t=$SECONDS status
    set +e
    (
        set -e
        "build_$step"
    ) >"$prefix/logs/$step.log" 2>&1
    status=$?
    set -e
    if [[ $status -eq 0 ]]; then
        log "$step built in $((SECONDS - t)) s"
    else
        log "$step FAILED; the end of its log:"
        tail -40 "$prefix/logs/$step.log" >&2
        return 1
    fi
}

# Independent libraries in parallel; ImGui waits for GLFW and FreeType, qpdf for libjpeg and
# poppler for FreeType.
pids=()
run glfw & glfw_pid=$!
run freetype & freetype_pid=$!
run jpeg & jpeg_pid=$!
for step in fmt utf8proc openssl curl googletest json; do
    run "$step" &
    pids+=($!)
done
status=0
wait "$jpeg_pid" || status=1
if [[ $status -eq 0 ]]; then run qpdf & pids+=($!); fi
wait "$glfw_pid" || status=1
wait "$freetype_pid" || status=1
if [[ $status -eq 0 ]]; then
    run imgui & pids+=($!)
    run poppler & pids+=($!)
fi
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
if [[ $status -ne 0 ]]; then
    log "the Windows libraries could not be built"
    exit 1
fi
sort -o "$prefix/versions.txt" "$prefix/versions.txt"
touch "$prefix/.complete"
log "done in $((SECONDS - start)) s: $(du -sh "$prefix" | cut -f1)"
echo "$prefix"
