#!/usr/bin/env bash
# Cross-builds, for the Windows build, the libraries that Debian ships no mingw-w64 package for,
# from Debian's own source packages: static, x86-64, posix threads, with their tests, documents and
# tools left out. The result is a prefix in the user's cache, named after the source versions, the
# toolchain and this script, so a second run on the same machine only prints where it is.
#
#   deps/win64-libs.sh        builds what is missing and prints the prefix as its last line
#
# The Debian packages it needs (mingw-w64, dpkg-dev, googletest, nlohmann-json3-dev, meson) are listed in
# deps/debian-packages.txt and installed by deps/install.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
triple=x86_64-w64-mingw32
sources=(glfw3 imgui freetype fmtlib utf8proc openssl curl qpdf libjpeg-turbo poppler libffi pcre2 glib2.0 expat
    libpng1.6 libwebp tiff lcms2 libexif vips)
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
    dpkg-query -W -f='${Package} ${Version}\n' googletest nlohmann-json3-dev libz-mingw-w64-dev meson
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
    # The library reads no configuration file by itself and loads no engine: its compiled-in
    # folders are those of this build machine, which on Windows name a folder at the root of the
    # current drive, where any user may put a configuration that loads a provider DLL.
    ./Configure mingw64 no-shared no-tests no-module no-autoload-config no-engine --prefix="$prefix" --libdir=lib \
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
    # Relocatable: its data folder is looked for beside the program ("share\poppler" next to the
    # exe), never under this build machine's prefix. JPEG images in pages are decoded with libjpeg
    # and colour profiles applied with lcms2, as in Debian's poppler.
    # Debian has no iconv for mingw-w64; poppler-cpp needs only UTF-8 <-> UTF-16LE from it.
    mkdir -p "$work/iconv"
    cp "$here/win64/iconv.h" "$work/iconv/"
    "$triple-gcc-posix" -O2 -c "$here/win64/iconv.c" -I"$work/iconv" -o "$work/iconv/iconv.o"
    "$triple-ar" rcs "$work/iconv/libiconv.a" "$work/iconv/iconv.o"
    cp "$work/iconv/libiconv.a" "$prefix/lib/"
    cmake_build poppler "$work/poppler" -DFONT_CONFIGURATION=win32 -DENABLE_UTILS=OFF -DENABLE_CPP=ON \
        -DENABLE_GLIB=OFF -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_QT5=OFF -DENABLE_QT6=OFF \
        -DENABLE_BOOST=OFF -DENABLE_LIBCURL=OFF -DENABLE_ZLIB=OFF -DENABLE_NSS3=OFF -DENABLE_GPGME=OFF \
        -DENABLE_CMS=lcms2 -DENABLE_LIBOPENJPEG=none -DENABLE_DCTDECODER=libjpeg -DWITH_JPEG=ON -DWITH_PNG=OFF \
        -DWITH_TIFF=OFF -DWITH_NSS3=OFF -DWITH_Cairo=OFF -DWITH_GLIB=OFF -DWITH_GTK=OFF \
        -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF \
        -DBUILD_MANUAL_TESTS=OFF -DRUN_GPERF_IF_PRESENT=OFF -DENABLE_RELOCATABLE=ON \
        -DICONV_INCLUDE_DIR="$work/iconv" -DICONV_LIBRARIES="$prefix/lib/libiconv.a" \
        -DICONV_SECOND_ARGUMENT_IS_CONST=OFF -DFREETYPE_DIR="$prefix" \
        -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
        -DLCMS2_INCLUDE_DIR="$prefix/include" -DLCMS2_LIBRARIES="$prefix/lib/liblcms2.a" \
        -DCMAKE_DISABLE_FIND_PACKAGE_Fontconfig=ON
}

# meson_build NAME SOURCE-DIR [MESON-ARGS...]: configure, build and install one Meson project.
meson_build() {
    local name=$1 src=$2
    shift 2
    meson setup "$work/build-$name" "$src" --cross-file "$work/meson-cross.ini" --prefix="$prefix" \
        --libdir=lib --default-library=static --buildtype=release --wrap-mode=nodownload "$@"
    ninja -C "$work/build-$name" -j"$jobs"
    meson install -C "$work/build-$name" --no-rebuild
}

# configure_build NAME SOURCE-DIR [CONFIGURE-ARGS...]: an Autotools project, configured outside
# its sources.
configure_build() {
    local name=$1 src=$2
    shift 2
    mkdir -p "$work/build-$name"
    (cd "$work/build-$name" && "$src/configure" --host="$triple" --prefix="$prefix" --disable-shared \
        --enable-static CC="$triple-gcc-posix" AR="$triple-ar" RANLIB="$triple-ranlib" \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@")
}

# The Meson cross file: the same compilers, and pkg-config limited to the Windows libraries.
write_meson_cross() {
    cat >"$work/meson-cross.ini" <<CROSS
[binaries]
c = '$triple-gcc-posix'
cpp = '$triple-g++-posix'
ar = '$triple-gcc-ar-posix'
ranlib = '$triple-gcc-ranlib-posix'
strip = '$triple-strip'
windres = '$triple-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = ['$prefix/lib/pkgconfig', '/usr/$triple/lib/pkgconfig']
needs_exe_wrapper = true

[built-in options]
c_args = ['-I$prefix/include']
cpp_args = ['-I$prefix/include']
c_link_args = ['-L$prefix/lib']
cpp_link_args = ['-L$prefix/lib']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
}

build_libffi() {
    fetch libffi
    configure_build libffi "$work/libffi" --disable-docs --disable-multi-os-directory
    make -C "$work/build-libffi" -j"$jobs" install
}

build_pcre2() {
    fetch pcre2
    configure_build pcre2 "$work/pcre2" --enable-pcre2-8 --disable-pcre2-16 --disable-pcre2-32
    make -C "$work/build-pcre2" -j"$jobs" libpcre2-8.la
    make -C "$work/build-pcre2" install-libLTLIBRARIES install-includeHEADERS install-nodist_includeHEADERS \
        install-pkgconfigDATA
}

# GLib needs the gettext functions; no message catalogue is ever installed, so a small stand-in
# that answers every message with itself takes GNU gettext's place.
build_intl() {
    mkdir -p "$work/intl" "$prefix/include" "$prefix/lib"
    cp "$here/win64/libintl.h" "$prefix/include/"
    "$triple-gcc-posix" -O2 -c "$here/win64/intl.c" -I"$here/win64" -o "$work/intl/intl.o"
    "$triple-ar" rcs "$prefix/lib/libintl.a" "$work/intl/intl.o"
}

build_expat() {
    fetch expat
    # Debian's security fixes test XML_DTD's value, which the CMake configuration leaves empty.
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$work/expat/expat/expat_config.h.cmake"
    cmake_build expat "$work/expat/expat" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
    # A static expat is declared without dllimport only when its users define XML_STATIC.
    sed -i 's#^Cflags: \(.*\)$#Cflags: \1 -DXML_STATIC#' "$prefix/lib/pkgconfig/expat.pc"
}

build_png() {
    fetch libpng1.6
    cmake_build png "$work/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include"
}

build_webp() {
    fetch libwebp
    cmake_build webp "$work/libwebp" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
        -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON
}

build_tiff() {
    fetch tiff
    cmake_build tiff "$work/tiff" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-docs=OFF -Dtiff-contrib=OFF \
        -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF -Dlibdeflate=OFF -Dcxx=OFF -Djpeg=ON -Dzlib=ON \
        -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
        -DLCMS2_INCLUDE_DIR="$prefix/include" -DLCMS2_LIBRARIES="$prefix/lib/liblcms2.a" \
        -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include"
}

build_lcms2() {
    fetch lcms2
    configure_build lcms2 "$work/lcms2" --without-jpeg --without-tiff --without-zlib
    make -C "$work/build-lcms2/src" -j"$jobs" install
    make -C "$work/build-lcms2/include" install
    make -C "$work/build-lcms2" install-pkgconfigDATA
}

# libexif's release has no configure script (only its sources for autoreconf with gettext's
# tools): its few C files are compiled directly, without message translations.
build_exif() {
    fetch libexif
    local out=$work/build-exif f
    mkdir -p "$out/libexif" "$prefix/include/libexif" "$prefix/lib/pkgconfig"
    printf '#include <stdint.h>\n' >"$out/libexif/_stdint.h"
    printf '#define GETTEXT_PACKAGE "libexif-12"\n#define PACKAGE "libexif"\n' >"$out/config.h"
    for f in "$work"/libexif/libexif/*.c "$work"/libexif/libexif/*/*.c; do
        "$triple-gcc-posix" -O2 -I"$out" -I"$work/libexif" -c "$f" \
            -o "$out/$(basename "$(dirname "$f")")_$(basename "$f" .c).o"
    done
    "$triple-ar" rcs "$prefix/lib/libexif.a" "$out"/*.o
    cp "$work"/libexif/libexif/*.h "$out/libexif/_stdint.h" "$prefix/include/libexif/"
    local version
    version=$(dpkg-parsechangelog -l "$work/libexif/debian/changelog" -SVersion | sed 's/-[^-]*$//')
    sed -e "s#@prefix@#$prefix#" -e 's#@exec_prefix@#${prefix}#' -e 's#@libdir@#${prefix}/lib#' \
        -e 's#@includedir@#${prefix}/include#' -e "s#@VERSION@#$version#" \
        "$work/libexif/libexif.pc.in" >"$prefix/lib/pkgconfig/libexif.pc"
}

build_glib() {
    fetch glib2.0
    meson_build glib "$work/glib2.0" -Dtests=false -Dinstalled_tests=false -Dnls=disabled -Dman=false \
        -Dgtk_doc=false -Dlibmount=disabled -Dselinux=disabled -Dxattr=false -Dsysprof=disabled \
        -Ddtrace=false -Dsystemtap=false -Dlibelf=disabled -Dglib_debug=disabled
}

# libvips with the loaders and savers the image tools use (JPEG, PNG, WebP, TIFF, its own GIF
# decoder, EXIF and colour profiles), built in: no loadable modules.
build_vips() {
    fetch vips
    meson_build vips "$work/vips" -Ddeprecated=false -Dexamples=false -Dcplusplus=true -Ddoxygen=false \
        -Dgtk_doc=false -Dmodules=disabled -Dintrospection=false -Dvapi=false -Dcfitsio=disabled \
        -Dcgif=disabled -Dexif=enabled -Dfftw=disabled -Dfontconfig=disabled -Dgsf=disabled -Dheif=disabled \
        -Dimagequant=disabled -Djpeg=enabled -Djpeg-xl=disabled -Dlcms=enabled -Dmagick=disabled \
        -Dmatio=disabled -Dnifti=disabled -Dopenexr=disabled -Dopenjpeg=disabled -Dopenslide=disabled \
        -Dorc=disabled -Dpangocairo=disabled -Dpdfium=disabled -Dpng=enabled -Dpoppler=disabled \
        -Dquantizr=disabled -Drsvg=disabled -Dspng=disabled -Dtiff=enabled -Dwebp=enabled -Dzlib=enabled \
        -Dnsgif=true
    # The tools of GLib and libvips are installed along with the libraries; the prefix holds
    # libraries only.
    rm -f "$prefix"/bin/*.exe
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

# Independent libraries in parallel; ImGui waits for GLFW and FreeType, qpdf and libtiff for
# libjpeg, poppler for FreeType, libjpeg and lcms2, GLib for libffi, PCRE2 and the gettext stand-in, and libvips for
# GLib and its codecs.
write_meson_cross
pids=()
run glfw & glfw_pid=$!
run freetype & freetype_pid=$!
run jpeg & jpeg_pid=$!
glib_deps=()
for step in libffi pcre2 intl; do
    run "$step" &
    glib_deps+=($!)
done
run lcms2 & lcms2_pid=$!
codecs=()
for step in expat png webp exif; do
    run "$step" &
    codecs+=($!)
done
for step in fmt utf8proc openssl curl googletest json; do
    run "$step" &
    pids+=($!)
done
status=0
wait "$jpeg_pid" || status=1
if [[ $status -eq 0 ]]; then
    run qpdf & pids+=($!)
    run tiff & codecs+=($!)
fi
wait "$glfw_pid" || status=1
wait "$freetype_pid" || status=1
wait "$lcms2_pid" || status=1
if [[ $status -eq 0 ]]; then
    run imgui & pids+=($!)
    run poppler & pids+=($!)
fi
for pid in "${glib_deps[@]}"; do wait "$pid" || status=1; done
if [[ $status -eq 0 ]]; then run glib & codecs+=($!); fi
for pid in "${codecs[@]}"; do wait "$pid" || status=1; done
if [[ $status -eq 0 ]]; then run vips & pids+=($!); fi
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
if [[ $status -ne 0 ]]; then
    log "the Windows libraries could not be built"
    exit 1
fi
sort -o "$prefix/versions.txt" "$prefix/versions.txt"
touch "$prefix/.complete"
log "done in $((SECONDS - start)) s: $(du -sh "$prefix" | cut -f1)"
echo "$prefix"
