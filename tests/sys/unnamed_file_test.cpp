#include "sys/unnamed_file.h"

#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/vfs.h>

#include <fstream>

namespace orvi::sys {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::entry_names;

std::expected<void, std::string> write_text(UnnamedFile& file, std::string_view text) {
    return file.write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<UnnamedFile, std::string> create_in(const fs::path& dir, Hiding hiding) {
    return UnnamedFile::create(
        dir, [&](std::uint64_t n) { return dir / ("x." + std::to_string(n) + ".orvipart"); }, hiding);
}

// The file is out of sight while written (no entry at all, or only its part file), shows under its
// name complete once named, and a file dropped unnamed leaves nothing.
void expect_hidden_until_named(const fs::path& dir, Hiding wanted, Hiding got) {
    SCOPED_TRACE(dir.string());
    auto file = create_in(dir, wanted);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->hiding(), got);
    ASSERT_TRUE(write_text(*file, "đầy đủ"));
    EXPECT_EQ(entry_names(dir), got == Hiding::Unnamed ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"x.0.orvipart"});
    ASSERT_EQ(file->name_new(dir / "a.txt").outcome, CreateOutcome::Created);
    EXPECT_EQ(testing::read_file(dir / "a.txt"), "đầy đủ");
    EXPECT_EQ(entry_names(dir), std::vector<std::string>{"a.txt"});

    {
        auto dropped = create_in(dir, wanted);
        ASSERT_TRUE(dropped) << dropped.error();
        ASSERT_TRUE(write_text(*dropped, "dở"));
    }
    EXPECT_EQ(entry_names(dir), std::vector<std::string>{"a.txt"});
}

TEST(UnnamedFile, IsOutOfSightUntilNamed) {
    testing::TempDir dir;
    expect_hidden_until_named(dir.path(), Hiding::Unnamed, Hiding::Unnamed);
    fs::remove(dir / "a.txt");
    expect_hidden_until_named(dir.path(), Hiding::PartFile, Hiding::PartFile);
}

TEST(UnnamedFile, ANewNameNeverReplacesAndAReplacingOneSparesFolders) {
    for (Hiding hiding : {Hiding::Unnamed, Hiding::PartFile}) {
        testing::TempDir dir;
        testing::write_file(dir / "a.txt", "old");
        fs::create_directory(dir / "folder");
        auto file = create_in(dir.path(), hiding);
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(write_text(*file, "new"));
        // A taken name leaves the file waiting for another.
        EXPECT_EQ(file->name_new(dir / "a.txt").outcome, CreateOutcome::Exists);
        EXPECT_EQ(file->name_new(dir / "folder").outcome, CreateOutcome::Exists);
        EXPECT_EQ(testing::read_file(dir / "a.txt"), "old");
        ASSERT_TRUE(file->name_replacing(dir / "a.txt"));
        EXPECT_EQ(testing::read_file(dir / "a.txt"), "new");

        {
            auto other = create_in(dir.path(), hiding);
            ASSERT_TRUE(other) << other.error();
            EXPECT_FALSE(other->name_replacing(dir / "folder"));
            EXPECT_TRUE(fs::is_directory(dir / "folder"));
        } // the file that took no name goes
        EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"a.txt", "folder"})) << int(hiding);
    }
}

TEST(UnnamedFile, AFolderThatCannotTakeFilesIsAnError) {
    testing::TempDir dir;
    for (Hiding hiding : {Hiding::Unnamed, Hiding::PartFile})
        EXPECT_FALSE(create_in(dir / "missing", hiding));
}

// A FUSE file system (bindfs over a folder of the test) has no unnamed files: the file falls back
// to a part file there, and behaves the same.
TEST(UnnamedFile, FallsBackToAPartFileWhereTheFileSystemHasNoUnnamedFiles) {
    if (::geteuid() != 0 || !testing::have_program("bindfs") || !fs::exists("/dev/fuse"))
        GTEST_SKIP() << "mounting bindfs needs root, the bindfs program and /dev/fuse";
    testing::TempDir dir;
    fs::create_directories(dir / "below");
    fs::create_directories(dir / "mount");
    // Unmounted before the folder goes, whatever the test found.
    struct Mount {
        fs::path at;
        testing::ChildProcess bindfs;
        ~Mount() {
            testing::run({"umount", at.string()});
            bindfs.wait_for(5s);
        }
    } mount{dir / "mount", testing::ChildProcess({"bindfs", "-f", (dir / "below").string(), (dir / "mount").string()})};
    auto mounted = [&] {
        struct statfs info{};
        return ::statfs((dir / "mount").c_str(), &info) == 0 && info.f_type == 0x65735546; // FUSE
    };
    if (!testing::wait_until(mounted, 10s))
        GTEST_SKIP() << "bindfs could not mount here: " << mount.bindfs.err();
    expect_hidden_until_named(dir / "mount", Hiding::Unnamed, Hiding::PartFile);
    EXPECT_EQ(entry_names(dir / "below"), std::vector<std::string>{"a.txt"});
}

} // namespace
} // namespace orvi::sys
