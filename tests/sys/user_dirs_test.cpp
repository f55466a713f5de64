#include "sys/user_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orvi::sys {
namespace {

namespace fs = std::filesystem;

void set_env(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::optional<std::string> get_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(UserDirs, XdgVariableThenHomeThenCurrentFolder) {
    auto old_home = get_env("HOME");
    auto old_config = get_env("XDG_CONFIG_HOME");
    auto old_data = get_env("XDG_DATA_HOME");

    set_env("HOME", "/home/an");
    set_env("XDG_CONFIG_HOME", "/c");
    set_env("XDG_DATA_HOME", "/d");
    EXPECT_EQ(config_dir(), fs::path("/c"));
    EXPECT_EQ(data_dir(), fs::path("/d"));

    set_env("XDG_CONFIG_HOME", "");
    set_env("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(config_dir(), fs::path("/home/an/.config"));
    EXPECT_EQ(data_dir(), fs::path("/home/an/.local/share"));

    set_env("HOME", "");
    EXPECT_EQ(config_dir(), fs::path("."));
    EXPECT_EQ(data_dir(), fs::path("."));

    set_env("HOME", old_home);
    set_env("XDG_CONFIG_HOME", old_config);
    set_env("XDG_DATA_HOME", old_data);
}

} // namespace
} // namespace orvi::sys
