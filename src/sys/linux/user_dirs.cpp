#include "sys/user_dirs.h"

#include <cstdlib>
#include <string_view>

namespace orvi::sys {

namespace {

// An empty variable counts as unset, as the XDG base-directory rules say.
const char* env_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path xdg_dir(const char* variable, std::string_view below_home) {
    if (const char* dir = env_value(variable))
        return dir;
    if (const char* home = env_value("HOME"))
        return std::filesystem::path(home) / below_home;
    return ".";
}

} // namespace

std::filesystem::path config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

} // namespace orvi::sys
