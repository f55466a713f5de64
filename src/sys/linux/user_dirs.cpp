/*
 * Falls back to the relative path "." when neither XDG variable nor HOME helps.
 */
#include "sys/user_dirs.h"

#include "sys/linux/xdg_dirs.h"

namespace orvi::sys {

std::filesystem::path config_dir() {
    return linux_desktop::config_home().value_or(".");
}

std::filesystem::path data_dir() {
    return linux_desktop::data_home().value_or(".");
}

} // namespace orvi::sys
