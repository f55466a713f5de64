#include "sys/user_dirs.h"

#include "sys/win32/wide.h"

namespace orvi::sys {

namespace {

// %APPDATA% when set and not empty, else ".".
std::filesystem::path app_data() {
    auto value = win32::env_wide(L"APPDATA", false);
    if (!value || value->empty())
        return ".";
    return std::filesystem::path(*value);
}

} // namespace

std::filesystem::path config_dir() {
    return app_data();
}
std::filesystem::path data_dir() {
    return app_data();
}

} // namespace orvi::sys
