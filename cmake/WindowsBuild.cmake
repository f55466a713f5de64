# What the Windows build holds. It is explicit, so that a module or a job added for the Linux build
# does not enter the Windows build before its Windows side exists:
#
# - ORVI_WINDOWS_MODULES: the modules built from their own sources, lowest layer first.
# - A module of the Linux build that is not listed here is replaced by its stand-ins: the sources
#   in src/<module>/absent/, if any (they define the module's functions as "not in this build").
set(ORVI_WINDOWS_MODULES base sys ui data clipboard media update pdfsig pdfengine docs pdfedit pdfview secure net share app
    tabs now_ui update_ui docs_ui send_ui share_ui program)

# Wide Win32 calls throughout, Windows 10 declarations. The island and the test programs start at
# wmain (link option -municode); a small tool with a plain main links without it.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
set(ORVI_WINDOWS_WIDE_ENTRY -municode)
# -O2 as in the Linux build: at -O3 gcc 12 reports false buffer overflows in inlined vector copies.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# Fully static: the programs import system DLLs only.
add_link_options(-static -static-libgcc -static-libstdc++)
set(ORVI_WINDOWS_SYSTEM_LIBS crypt32 bcrypt ws2_32 iphlpapi shell32 user32 advapi32 gdi32 ole32 oleaut32 runtimeobject shlwapi windowscodecs opengl32 imm32)
