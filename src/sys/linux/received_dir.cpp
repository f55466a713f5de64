#include "sys/shell.h"

#include "sys/linux/xdg_dirs.h"

#include <fstream>
#include <sstream>

namespace orvi::sys {

std::filesystem::path received_files_dir() {
    using namespace linux_desktop;
    auto home = home_dir();
    if (!home)
        return std::filesystem::path(".") / "Downloads" / "Orvi";
    std::filesystem::path downloads = *home / "Downloads";
    if (auto config = config_home()) {
        std::ifstream in(*config / "user-dirs.dirs", std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            if (auto dir = user_dir_from(text.str(), "XDG_DOWNLOAD_DIR", *home))
                downloads = *dir;
        }
    }
    return downloads / "Orvi";
}

} // namespace orvi::sys
