#include "sys/user_dirs.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace orvi::sys {
namespace {

namespace fs = std::filesystem;

TEST(UserDirs, XdgVariableThenHomeThenCurrentFolder) {
    testing::ScopedEnv env;
    env.set("HOME", "/home/an");
    env.set("XDG_CONFIG_HOME", "/c");
    env.set("XDG_DATA_HOME", "/d");
    EXPECT_EQ(config_dir(), fs::path("/c"));
    EXPECT_EQ(data_dir(), fs::path("/d"));

    env.set("XDG_CONFIG_HOME", "");
    env.set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(config_dir(), fs::path("/home/an/.config"));
    EXPECT_EQ(data_dir(), fs::path("/home/an/.local/share"));

    // A relative base folder is not one: the home folder's default stands.
    env.set("XDG_CONFIG_HOME", "cfg");
    env.set("XDG_DATA_HOME", "./data");
    EXPECT_EQ(config_dir(), fs::path("/home/an/.config"));
    EXPECT_EQ(data_dir(), fs::path("/home/an/.local/share"));

    env.set("HOME", "");
    EXPECT_EQ(config_dir(), fs::path("."));
    EXPECT_EQ(data_dir(), fs::path("."));

    // Without a home folder an absolute variable still counts.
    env.set("XDG_DATA_HOME", "/d");
    EXPECT_EQ(data_dir(), fs::path("/d"));
}

} // namespace
} // namespace orvi::sys
