/*
 * Checks on a real file system, in a fresh temporary folder for each test, where update downloads
 * go and how their files are opened. The folder tests steer update_download_dir() only through
 * XDG_CACHE_HOME and HOME, then compare its result with what is on disk, covering refusals as well
 * as successes. The file tests go through InstallerFile for reading and PartFile for writing,
 * where a link at the final name must be refused even if it leads to an ordinary file.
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
    // lstat does not follow a link at the last component, so the mode checked is that of the entry
    // itself.
    ASSERT_EQ(::lstat(made->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without XDG_CACHE_HOME: $HOME/.cache.
    env.set("XDG_CACHE_HOME", std::nullopt);
    env.set("HOME", (dir / "home").string());
    // Only the home folder is made here, so the call has to create .cache as well as the folder
    // inside it.
    fs::create_directories(dir / "home");
    EXPECT_EQ(update_download_dir().value_or(""), dir / "home" / ".cache" / "OrviUpdate");
}

TEST(UpdateDownloadDir, RefusesALinkOrAFolderOfAnotherUser) {
    testing::TempDir dir;
    testing::ScopedEnv env;
    env.set("XDG_CACHE_HOME", (dir / "cache").string());
    fs::create_directories(dir / "cache");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "cache" / "OrviUpdate");
    EXPECT_FALSE(update_download_dir());

    // Skipping leaves the test at once, so the link check above runs for every user and only the
    // ownership check depends on root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // Removes the link and not the folder it points to, which frees the name for a real folder.
    fs::remove(dir / "cache" / "OrviUpdate");
    fs::create_directory(dir / "cache" / "OrviUpdate");
    ASSERT_EQ(::chown((dir / "cache" / "OrviUpdate").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(update_download_dir());
}

TEST(UpdateDownloadDir, LeavesTheCacheFolderAsItIsAndFollowsTheUsersLink) {
    testing::TempDir dir;
    testing::ScopedEnv env;
    fs::create_directories(dir / "cache");
    // Set explicitly because the mode given by create_directories depends on the umask.
    ASSERT_EQ(::chmod((dir / "cache").c_str(), 0755), 0);
    env.set("XDG_CACHE_HOME", (dir / "cache").string());
    auto made = update_download_dir();
    ASSERT_TRUE(made) << made.error();
    struct stat st {};
    ASSERT_EQ(::stat((dir / "cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "the user's own folder keeps its mode";

    // A cache folder that is a link of the user's to a folder of the user's.
    fs::create_directories(dir / "disk" / "cache");
    fs::create_directory_symlink(dir / "disk" / "cache", dir / "linked");
    env.set("XDG_CACHE_HOME", (dir / "linked").string());
    made = update_download_dir();
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, dir / "linked" / "OrviUpdate");
    // symlink_status does not follow the last component, so a real folder must have been made at
    // the far end of the user's link.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "disk" / "cache" / "OrviUpdate")));

    // One that others may write to: refused, and left as it is.
    fs::create_directories(dir / "open");
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
    env.set("XDG_CACHE_HOME", (dir / "open").string());
    made = update_download_dir();
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().find("Người dùng khác có thể ghi vào thư mục bộ nhớ đệm"), std::string::npos)
        << made.error();
    ASSERT_EQ(::stat((dir / "open").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // The refusal has to come before anything is created inside the shared folder.
    EXPECT_FALSE(fs::exists(dir / "open" / "OrviUpdate"));
}

TEST(InstallerFile, OpensOnlyARegularFileAndNeverWaits) {
    testing::TempDir dir;
    // 700 KiB is read as 256 + 256 + 188 KiB, hence three pieces. The distinct first and last
    // bytes show up a piece that is lost or out of order at either end.
    std::string bytes(700 * 1024, 'x');
    bytes[0] = 'a';
    bytes.back() = 'z';
    testing::write_file(dir / "setup.run", bytes);
    auto file = InstallerFile::open(dir / "setup.run");
    ASSERT_TRUE(file) << file.error();
    std::string read;
    std::size_t pieces = 0;
    ASSERT_TRUE(file->read([&](std::string_view piece) {
        read += piece;
        ++pieces;
    }));
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(pieces, 3u) << "pieces of 256 KiB";

    fs::create_symlink(dir / "setup.run", dir / "link.run");
    // A blocking open of a FIFO for reading waits for a writer, and there is none here, so such an
    // open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.run").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.run");
    for (const char* name : {"link.run", "fifo.run", "folder.run", "missing.run"})
        EXPECT_FALSE(InstallerFile::open(dir / name)) << name;
}

TEST(PartFile, IsNeverWrittenThroughALink) {
    testing::TempDir dir;
    testing::write_file(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / "x.part");
    // Opening through the link would write into the target, so its content is checked as well as
    // the refusal.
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
