// Writes the program's Windows icon file from the logo mark:
//   write-icon resources/orvi.ico
// The Windows build embeds that file; a test keeps it equal to what the mark draws now.

#include "ui/icon_file.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-icon FILE.ico\n");
        return 2;
    }
    std::string icon = orvi::island_icon_file();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(icon.data(), static_cast<std::streamsize>(icon.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "write-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
