# The libraries of the Windows build: zlib from Debian's mingw-w64 package, everything else from the
# prefix that deps/win64-libs.sh builds (ORVI_WIN64_PREFIX, see cmake/mingw-w64-x86_64.cmake). The
# targets carry the same names as the Linux build's, so module CMakeLists.txt files need no branch.
if(NOT ORVI_WIN64_PREFIX OR NOT EXISTS ${ORVI_WIN64_PREFIX}/.complete)
    message(FATAL_ERROR "The Windows libraries are missing: run deps/win64-libs.sh and pass its prefix "
                        "as -DORVI_WIN64_PREFIX=... (see README)")
endif()
find_package(PkgConfig REQUIRED)
# Debian's mingw-w64 zlib: its static archive, not the import library beside it.
set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR /usr/x86_64-w64-mingw32/include CACHE PATH "")
find_package(ZLIB REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(qpdf CONFIG REQUIRED)
find_package(CURL CONFIG REQUIRED)
find_package(Freetype REQUIRED)
find_package(glfw3 3.3 CONFIG REQUIRED)
find_package(OpenGL REQUIRED)
find_package(GTest CONFIG REQUIRED)

# OpenSSL's static libcrypto (FindOpenSSL makes no target of it for mingw-w64); it needs the
# Windows crypto and socket libraries after it.
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES IMPORTED_LOCATION ${ORVI_WIN64_PREFIX}/lib/libcrypto.a
                      INTERFACE_INCLUDE_DIRECTORIES ${ORVI_WIN64_PREFIX}/include
                      INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt")
# qpdf's static library needs its JPEG library and zlib after it (its own file names them by
# -l names and zlib's import library).
set_target_properties(qpdf::libqpdf PROPERTIES INTERFACE_LINK_LIBRARIES
                      "${ORVI_WIN64_PREFIX}/lib/libjpeg.a;ZLIB::ZLIB;advapi32")
# FreeType uses zlib for its compressed fonts.
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${ORVI_WIN64_PREFIX}/include)

add_library(PkgConfig::UTF8PROC INTERFACE IMPORTED)
target_include_directories(PkgConfig::UTF8PROC INTERFACE ${ORVI_WIN64_PREFIX}/include)
target_link_libraries(PkgConfig::UTF8PROC INTERFACE ${ORVI_WIN64_PREFIX}/lib/libutf8proc.a)
target_compile_definitions(PkgConfig::UTF8PROC INTERFACE UTF8PROC_STATIC)

# ImGui with its GLFW, OpenGL 3 and FreeType parts, laid out as Debian's libimgui-dev.
add_library(PkgConfig::IMGUI INTERFACE IMPORTED)
target_include_directories(PkgConfig::IMGUI INTERFACE ${ORVI_WIN64_PREFIX}/include/imgui)
# Its FreeType builder needs FreeType after it on the link line, whatever came before.
target_link_libraries(PkgConfig::IMGUI INTERFACE ${ORVI_WIN64_PREFIX}/lib/libimgui.a glfw
                      ${ORVI_WIN64_PREFIX}/lib/libfreetype.a ${ZLIB_LIBRARY} OpenGL::GL imm32)

# poppler-cpp's iconv calls (UTF-8 and UTF-16LE only) are served by GLib's own iconv for Windows,
# which every program with libvips holds anyway: two copies of iconv cannot be linked together.
add_library(PkgConfig::POPPLER INTERFACE IMPORTED)
target_include_directories(PkgConfig::POPPLER INTERFACE ${ORVI_WIN64_PREFIX}/include)
target_link_libraries(PkgConfig::POPPLER INTERFACE ${ORVI_WIN64_PREFIX}/lib/libpoppler-cpp.a
                      ${ORVI_WIN64_PREFIX}/lib/libpoppler.a Freetype::Freetype
                      ${ORVI_WIN64_PREFIX}/lib/libglib-2.0.a ${ORVI_WIN64_PREFIX}/lib/libintl.a ws2_32 winmm ole32
                      shlwapi uuid ${ORVI_WIN64_PREFIX}/lib/libjpeg.a ${ORVI_WIN64_PREFIX}/lib/liblcms2.a
                      gdi32 advapi32)

# libvips (with GLib and its codecs) and libexif, static: the flags of their pkg-config files' static
# form, less HAVE_CONFIG_H, which libvips passes on to its users and which means nothing to them.
pkg_check_modules(VIPS_STATIC REQUIRED vips-cpp libexif)
list(FILTER VIPS_STATIC_STATIC_CFLAGS_OTHER EXCLUDE REGEX "^-DHAVE_CONFIG_H")
add_library(PkgConfig::VIPS INTERFACE IMPORTED)
target_include_directories(PkgConfig::VIPS INTERFACE ${VIPS_STATIC_STATIC_INCLUDE_DIRS})
# GLib's structures are laid out with -mms-bitfields: every user of its headers compiles with it.
target_compile_options(PkgConfig::VIPS INTERFACE ${VIPS_STATIC_STATIC_CFLAGS_OTHER})
target_link_libraries(PkgConfig::VIPS INTERFACE ${VIPS_STATIC_STATIC_LDFLAGS})
add_library(PkgConfig::EXIF INTERFACE IMPORTED)
target_link_libraries(PkgConfig::EXIF INTERFACE PkgConfig::VIPS)

# Libraries that only the Linux build has. Their names exist here as empty targets so that a
# module's CMakeLists.txt that lists one still configures.
foreach(linux_only PkgConfig::X11DEPS PkgConfig::GLIB PkgConfig::GTK3 PkgConfig::XCB OpenGL::GLX)
    if(NOT TARGET ${linux_only})
        add_library(${linux_only} INTERFACE IMPORTED)
    endif()
endforeach()
