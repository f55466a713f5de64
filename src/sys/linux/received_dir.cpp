/*
 * Places received files in an Orvi folder under the download directory, or under ./Downloads
 * without a home directory.
 */
#include "sys/shell.h"

#include "sys/linux/xdg_dirs.h"

namespace orvi::sys {

std::filesystem::path received_files_dir() {
    auto home = linux_desktop::home_dir();
    if (!home)
        return std::filesystem::path(".") / "Downloads" / "Orvi";
    return linux_desktop::download_dir(*home) / "Orvi";
}

} // namespace orvi::sys
