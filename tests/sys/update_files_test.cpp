/*
 * Checks where update downloads are stored and that neither the folder nor a part file is reached
 * through a symbolic link. The folder comes from XDG_CACHE_HOME or else HOME, and failures come
 * back as empty results, not exceptions.
 */
#include "sys/update_files.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace orvi::sys {
namespace {

namespace fs = std::filesystem;

TEST(UpdateDownloadDir, IsAPrivateFolderInTheUsersCache) {
    testing::TempDir dir;
    testing::ScopedEnv env;
    env.set("XDG_CACHE_HOME", (dir / "cache").string());
    auto made = update_download_dir();
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, dir / "cache" / "OrviUpdate");
    struct stat st {};
    ASSERT_EQ(::lstat(made->c_str(), &st), 0);
    // Only the permission bits are compared: full access for the owner, none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without XDG_CACHE_HOME: $HOME/.cache.
    env.set("XDG_CACHE_HOME", std::nullopt);
    env.set("HOME", (dir / "home").string());
    fs::create_directories(dir / "home");
    // The .cache folder does not exist yet, so it has to be created on the way. A failure turns
    // into an empty path and fails the comparison.
    EXPECT_EQ(update_download_dir().value_or(""), dir / "home" / ".cache" / "OrviUpdate");
}

TEST(UpdateDownloadDir, RefusesALinkOrAFolderOfAnotherUser) {
    testing::TempDir dir;
    testing::ScopedEnv env;
    env.set("XDG_CACHE_HOME", (dir / "cache").string());
    fs::create_directories(dir / "cache");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "cache" / "OrviUpdate");
    // The link is refused even though it leads to an ordinary folder of the same user.
    EXPECT_FALSE(update_download_dir());

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    fs::remove(dir / "cache" / "OrviUpdate");
    fs::create_directory(dir / "cache" / "OrviUpdate");
    ASSERT_EQ(::chown((dir / "cache" / "OrviUpdate").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(update_download_dir());
}

TEST(PartFile, IsNeverWrittenThroughALink) {
    testing::TempDir dir;
    testing::write_file(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / "x.part");
    // Creation itself must fail; opening through the link would put the target's content at risk.
    EXPECT_FALSE(PartFile::create(dir / "x.part"));
    EXPECT_EQ(testing::read_file(dir / "target"), "keep");

    auto part = PartFile::create(dir / "y.part");
    ASSERT_TRUE(part) << part.error();
    ASSERT_TRUE(part->write("abc"));
    ASSERT_TRUE(part->close());
    EXPECT_EQ(testing::read_file(dir / "y.part"), "abc");
    EXPECT_EQ(installer_file_name("0.2.0"), "Orvi-Setup-0.2.0.run");
}

} // namespace
} // namespace orvi::sys
