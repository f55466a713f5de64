# Compiler mode and warnings shared by every target.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# std::expected needs the C++23 library; gcc 12 calls the mode c++2b.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-std=c++2b> -Wall -Wextra)
if(DEFINED ENV{CI})
    add_compile_options(-Werror)
endif()
# The Linux program loads its document part as a shared object built from the same static
# libraries. Without semantic interposition position-independent code inlines and optimises as
# the executable's own code does.
if(NOT WIN32)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fno-semantic-interposition)
endif()
# qpdf 11 warns in every file unless told which PointerHolder it may use.
add_compile_definitions(POINTERHOLDER_TRANSITION=4)

if(ORVI_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    # GCC's flow analysis sees the sanitizers' own checks as uninitialised reads (std::regex and
    # std::function inside libstdc++ among them); the release tree keeps the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
    add_link_options(-fsanitize=address,undefined)
endif()
if(ORVI_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC has no -fsanitize=fuzzer: it marks every block and comparison for libFuzzer's runtime
    # (fuzz/gcc_coverage.cpp turns the block marks into libFuzzer's counters).
    add_compile_options(-fsanitize=address,undefined -fsanitize-coverage=trace-pc,trace-cmp -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(ORVI_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    # libstdc++ 12 offers std::expected only when the compiler reports C++20's conditionally
    # trivial special members; clang 16 implements them but still reports the older value.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-macro-redefined> $<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>)
    add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
