# Cross-compiles for 64-bit Windows with mingw-w64 (posix threads), fully static. The libraries
# that Debian has no mingw-w64 package for come from deps/win64-libs.sh, whose prefix is passed as
# ORVI_WIN64_PREFIX (or taken from the environment of the same name).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(orvi_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${orvi_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${orvi_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${orvi_triple}-windres)
set(CMAKE_AR ${orvi_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${orvi_triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT ORVI_WIN64_PREFIX AND DEFINED ENV{ORVI_WIN64_PREFIX})
    set(ORVI_WIN64_PREFIX $ENV{ORVI_WIN64_PREFIX})
endif()
# try_compile projects read this file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVI_WIN64_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${orvi_triple} ${ORVI_WIN64_PREFIX})
set(CMAKE_PREFIX_PATH ${ORVI_WIN64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib ships an import library beside its static one: only static archives are wanted.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config must see only Windows libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${ORVI_WIN64_PREFIX}/lib/pkgconfig:${ORVI_WIN64_PREFIX}/share/pkgconfig:/usr/${orvi_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
