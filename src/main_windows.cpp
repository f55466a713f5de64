// Orvi Island: the process entry of the Windows build, which is linked with -municode.

#include "program/island_start.h"
#include "update/update_config.h"

#include <cstdio>
#include <string_view>

int wmain(int argc, wchar_t** argv) {
    // The conventional answer, before anything of the island starts; a window program has a
    // standard output only when its caller gives it one.
    if (argc == 2 && std::wstring_view(argv[1]) == L"--version") {
        std::string_view version = orvi::builtin_program_version();
        std::printf("orvi %.*s\n", static_cast<int>(version.size()), version.data());
        return 0;
    }
    return orvi::island_main();
}
