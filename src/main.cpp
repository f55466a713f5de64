// Orvi Island: the process entry.

#include "program/island_start.h"
#include "update/update_config.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    // The conventional answer, before anything of the island starts.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::string_view version = orvi::builtin_program_version();
        std::printf("orvi %.*s\n", static_cast<int>(version.size()), version.data());
        return 0;
    }
    return orvi::island_main();
}
