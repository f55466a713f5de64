/*
 * Looks up one environment variable and returns a copy of its value; unset gives nullopt, while
 * set but empty gives an empty value.
 */
#include "sys/environment.h"

#include <cstdlib>

namespace orvi::sys {

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace orvi::sys
