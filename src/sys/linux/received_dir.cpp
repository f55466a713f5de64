#include "sys/shell.h"

#include "sys/linux/xdg_dirs.h"

namespace orvi::sys {

std::filesystem::path received_files_dir() {
    using namespace linux_desktop;
    auto home = home_dir();
    if (!home)
        return std::filesystem::path(".") / "Downloads" / "Orvi";
    std::filesystem::path downloads = *home / "Downloads";
    if (auto config = config_home()) {
        if (auto dir = user_dir(*config, "XDG_DOWNLOAD_DIR", *home))
            downloads = *dir;
    }
    return downloads / "Orvi";
}

} // namespace orvi::sys
