/*
 * Follows a received file from the path its sender announced to its final name on disk.
 * sanitise_rel splits and checks the path, join_plain_names puts the parts below the inbox,
 * claim_top_level and land_received_file choose a name that is free, and part_file_name names the
 * unfinished file beside it. The name rules are passed in where possible, so that both systems'
 * rules are tested on either one. The last tests cover the part files that remain when a receiver
 * is killed, and their removal by age.
 */
#include "net/received_path.h"

#include "net/batch_writer.h"
#include "net/lan_receive.h"

#include "base/fs_path.h"
#include "net/long_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using Parts = std::vector<std::string>;

// Empty and "." components vanish between names, and a backslash separates like a slash under both
// rule sets: "a\b/c" gives a, b and c. Dots inside a name mean nothing special, so "..a" and
// "b..c" pass.
TEST(ReceivedPath, PlainRelativePathsAreSplitIntoNames) {
    struct Case {
        std::string rel;
        Parts parts;
    };
    for (const Case &c :
         {Case{"a", {"a"}}, Case{"a/./b", {"a", "b"}}, Case{"a//b", {"a", "b"}},
          Case{"a\\b/c", {"a", "b", "c"}}, Case{"Ảnh hè/ngày 1.jpg", {"Ảnh hè", "ngày 1.jpg"}},
          Case{"a/b/", {"a", "b"}}, Case{"..a/b..c", {"..a", "b..c"}}, Case{".gitignore", {".gitignore"}}}) {
        for (NameRules rules : {NameRules::Posix, NameRules::Windows}) {
            auto parts = sanitise_rel(c.rel, rules);
            ASSERT_TRUE(parts) << c.rel;
            EXPECT_EQ(*parts, c.parts) << c.rel;
        }
    }
}

// Each entry path with whether it is received by either system's rules; the build's own rules
// are those of its system.
TEST(ReceivedPath, EveryComponentIsCheckedByTheSystemsRules) {
    struct Case {
        std::string rel;
        bool posix;
        bool windows;
    };
    // The first group is refused everywhere. A single letter and a colon count as a drive under
    // Posix rules too, so "D:x" fails there while "a.txt:evil" passes. A leading "./" is refused
    // although "a/./b" is accepted above, and a path without any name in it, such as "//", is
    // refused as well.
    for (const Case &c : {
             Case{"../x", false, false}, Case{"a/../../x", false, false}, Case{"a/..", false, false},
             Case{"/x", false, false}, Case{"/etc/x", false, false}, Case{"\\x", false, false},
             Case{"\\\\server\\share\\x", false, false}, Case{"D:x", false, false},
             Case{"D:\\x", false, false}, Case{"c:/x", false, false}, Case{"./x", false, false},
             Case{".", false, false}, Case{"", false, false}, Case{"//", false, false},
             Case{"a/\x01/b", false, false}, Case{"a\tb", false, false}, Case{"x\x7f", false, false},
             Case{std::string("a\0b", 3), false, false},
             // A drive prefix in a later component would replace the whole path on Windows.
             Case{"d17/c:windows/escaped-c.txt", false, false}, Case{"d16/Z:sub/escaped-z.txt", false, false},
             Case{"x/D:Data/evil.exe", false, false}, Case{"a/b/C:", false, false},
             // Names that Windows maps to devices or streams, or changes.
             Case{"COM1", true, false}, Case{"aux.txt", true, false}, Case{"d3/COM1", true, false},
             Case{"NUL.txt", true, false}, Case{"d/lpt\u00B9.log", true, false}, Case{"a.txt:evil", true, false},
             Case{"d/con .txt", true, false}, Case{"trail./x", true, false}, Case{"d/trail ", true, false},
             Case{"d/q?.txt", true, false}, Case{"d/a<b>", true, false}, Case{"d/a|b", true, false},
             Case{"d/\"q\"", true, false}, Case{"d/a*b", true, false},
             // Names that only look like them.
             Case{"COM10.txt", true, true}, Case{"d/COMx", true, true}, Case{"nul_.txt", true, true},
             Case{"d/CONSOLE.log", true, true}}) {
        EXPECT_EQ(sanitise_rel(c.rel, NameRules::Posix).has_value(), c.posix) << c.rel;
        EXPECT_EQ(sanitise_rel(c.rel, NameRules::Windows).has_value(), c.windows) << c.rel;
        bool native = sys::native_name_rules() == NameRules::Windows ? c.windows : c.posix;
        // Without a rules argument the system's own rules apply, so the expected answer depends on
        // where the test runs.
        auto parts = sanitise_rel(c.rel);
        EXPECT_EQ(parts.has_value(), native) << c.rel;
        // Every refusal carries the same short text, whatever the reason was.
        if (!parts) {
            EXPECT_EQ(parts.error(), "bad path") << c.rel;
        }
    }
}

TEST(ReceivedPath, JoinedNamesStayInsideTheFolder) {
    testing::TempDir dir;
    fs::path folder = dir / "inbox";
    // This takes names that are already split, and it checks them again rather than relying on
    // sanitise_rel having run.
    auto joined = join_plain_names(folder, Parts{"a", "b.txt"});
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, folder / "a" / "b.txt");
    EXPECT_TRUE(lies_inside(folder, *joined));
    // Each list has one name that is not plain: a drive prefix, a parent step, a name with a
    // separator in it, and an empty name. One such name refuses the whole join, wherever it stands
    // in the list.
    for (const Parts &names : {Parts{"a", "c:windows"}, Parts{".."}, Parts{"a/b"}, Parts{"x", ""}})
        EXPECT_FALSE(join_plain_names(folder, names)) << names.back();

    // The folder does not lie inside itself. "inbox2" shares the leading text of "inbox" but is
    // another folder, so a comparison of plain strings would be wrong here, and ".." must be
    // resolved before comparing. A trailing separator on the folder makes no difference.
    EXPECT_FALSE(lies_inside(folder, folder));
    EXPECT_FALSE(lies_inside(folder, dir / "inbox2" / "x"));
    EXPECT_FALSE(lies_inside(folder, folder / ".." / "x"));
    EXPECT_FALSE(lies_inside(folder, dir / "x"));
    EXPECT_TRUE(lies_inside(folder / "", folder / "x"));
}

TEST(ReceivedPath, PartFileNamesStayWithinTheNameLimit) {
    for (NameRules rules : {NameRules::Posix, NameRules::Windows}) {
        // Number 0 is left out of the name; other numbers stand between the name and the ending.
        EXPECT_EQ(part_file_name("a.txt", 0, rules), "a.txt.orvipart");
        EXPECT_EQ(part_file_name("a.txt", 12, rules), "a.txt.12.orvipart");
        // The longest names a folder takes, ASCII and Vietnamese.
        std::string ascii = lan_testing::longest_name(".txt", rules, false);
        std::string viet = lan_testing::longest_name(".txt", rules, true);
        for (const std::string &name : {ascii, viet}) {
            // Makes sure that the names really sit at the limit; shorter ones would let the checks
            // below pass without any cutting.
            ASSERT_EQ(name_length(name, rules), 255u);
            // The numbers change the length of the suffix: ".orvipart" takes 9 units and
            // ".9999.orvipart" takes 14.
            for (std::uint64_t n : {0u, 1u, 9999u}) {
                std::string part = part_file_name(name, n, rules);
                std::string suffix = n == 0 ? ".orvipart" : "." + std::to_string(n) + ".orvipart";
                EXPECT_LE(name_length(part, rules), 255u);
                ASSERT_TRUE(part.ends_with(suffix)) << part;
                // Only the stem is shortened, on a character boundary.
                std::string kept = part.substr(0, part.size() - suffix.size());
                // What is kept must be an unchanged beginning of the name. At most 246 of its 255
                // units fit, so the ".txt" at the end is among what is cut.
                EXPECT_TRUE(name.starts_with(kept));
                // The longest suffix leaves 255 - 14 = 241 units. A letter of three bytes that
                // would be split is dropped whole, which costs two more bytes at worst and leaves
                // 239, so 238 is a bound that catches cutting too much.
                EXPECT_GE(name_length(kept, rules), 238u);
                EXPECT_TRUE(is_plain_name(part, rules));
            }
        }
    }
}

// Tests go through both ways of keeping an unfinished file out of sight, so neither depends on
// what the file system at hand prefers.
const sys::Hiding both_hidings[] = {sys::Hiding::Unnamed, sys::Hiding::PartFile};

// Passes the write result on, because land_received_file decides by its callback's result whether
// the file gets its name.
IoResult<void> write_text(sys::UnnamedFile &file, std::string_view text) {
    return file.write_all(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

using testing::entry_names;

// A name as long as the file system allows arrives under that name, however the file was kept
// out of sight (its part file fits beside it), and nothing else is left.
// (Vietnamese on Linux; ASCII on Windows, whose names Wine stores in a Linux file system.)
TEST(ReceivedPath, TheLongestNameReceivesThroughItsPartFile) {
    for (sys::Hiding hiding : both_hidings) {
        testing::TempDir dir;
        std::string name = lan_testing::longest_native_name(".pdf");
        // With PartFile, the unfinished file needs a name longer than the limit unless
        // part_file_name shortens it; the final name must still arrive uncut.
        auto landed = land_received_file(dir / path_from_utf8(name), name, hiding,
                                         [](sys::UnnamedFile &file) { return write_text(file, "x"); });
        ASSERT_TRUE(landed) << landed.error();
        EXPECT_EQ(path_to_utf8(landed->filename()), name);
        EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{name});
    }
}

TEST(ReceivedPath, StemAndExtensionSplitAtTheLastDot) {
    struct Case {
        const char *name;
        const char *stem;
        const char *ext;
    };
    // Numbers for taken names go between the two halves, so the split decides the result. A dot at
    // the very start does not begin an extension: ".gitignore" is all stem and becomes ".gitignore
    // (1)". In "..x" the second dot is the last one, which leaves "." as the stem.
    for (const Case &c : {Case{"report.pdf", "report", ".pdf"}, Case{"archive.tar.gz", "archive.tar", ".gz"},
                          Case{"Photos", "Photos", ""}, Case{".gitignore", ".gitignore", ""},
                          Case{"a.", "a", "."}, Case{"..x", ".", ".x"}}) {
        auto [stem, ext] = split_stem_ext(c.name);
        EXPECT_EQ(stem, c.stem) << c.name;
        EXPECT_EQ(ext, c.ext) << c.name;
    }
}

TEST(ReceivedPath, TopLevelNamesNeverReuseAnExistingOne) {
    testing::TempDir dir;
    // A claim creates the entry at once. That is why the second call, with nothing written in
    // between, already finds the name taken.
    auto first = claim_top_level(dir.path(), "report.pdf", false);
    auto second = claim_top_level(dir.path(), "report.pdf", false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "report.pdf");
    EXPECT_EQ(second->filename(), "report (1).pdf");

    fs::create_directory(dir / "Photos");
    // A name counts as taken whatever holds it: the folder "Photos" and the file "Photos (1)" push
    // the new folder on to "Photos (2)".
    testing::write_file(dir / "Photos (1)", "a file holds this name");
    // This link points to nothing, so fs::exists would report its name as free. A file created
    // through it would land at the link's target.
    fs::create_symlink(dir / "missing", dir / ".gitignore");
    auto photos = claim_top_level(dir.path(), "Photos", true);
    auto hidden = claim_top_level(dir.path(), ".gitignore", false);
    ASSERT_TRUE(photos && hidden);
    EXPECT_EQ(photos->filename(), "Photos (2)");
    EXPECT_TRUE(fs::is_directory(*photos));
    EXPECT_EQ(hidden->filename(), ".gitignore (1)");
    EXPECT_EQ(testing::read_file(dir / "Photos (1)"), "a file holds this name");
}

TEST(ReceivedPath, PartFilesTakeAFreeName) {
    testing::TempDir dir;
    testing::write_file(dir / "a.txt.orvipart", "someone else's");
    // Called with rising numbers until a name is free: 0 gives "a.txt.orvipart", which is taken,
    // and 1 gives "a.txt.1.orvipart".
    auto part_name = [&](std::uint64_t n) { return dir / part_file_name("a.txt", n); };
    auto file = sys::UnnamedFile::create(dir.path(), part_name, sys::Hiding::PartFile);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"a.txt.1.orvipart", "a.txt.orvipart"}));
    // Naming the file moves it, so its part name disappears, while the part file that was there
    // before stays as it was.
    ASSERT_EQ(file->name_new(dir / "a.txt").outcome, sys::CreateOutcome::Created);
    EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"a.txt", "a.txt.orvipart"}));
    EXPECT_EQ(testing::read_file(dir / "a.txt.orvipart"), "someone else's");
}

TEST(ReceivedPath, ACompleteFileTakesTheFirstFreeNameAndReplacesNothing) {
    for (sys::Hiding hiding : both_hidings) {
        testing::TempDir dir;
        testing::write_file(dir / "report.pdf", "old");
        // A folder blocks a name just as a file does, so the search passes "report.pdf" and
        // "report (1).pdf" and ends at 2.
        fs::create_directory(dir / "report (1).pdf");
        auto landed = land_received_file(dir / "report.pdf", "report.pdf", hiding,
                                         [](sys::UnnamedFile &file) { return write_text(file, "new"); });
        ASSERT_TRUE(landed) << landed.error();
        EXPECT_EQ(landed->filename(), "report (2).pdf");
        EXPECT_EQ(testing::read_file(*landed), "new");
        EXPECT_EQ(testing::read_file(dir / "report.pdf"), "old");
        EXPECT_EQ(entry_names(dir.path()),
                  (std::vector<std::string>{"report (1).pdf", "report (2).pdf", "report.pdf"}));
    }
}

// A file inside a folder of the batch replaces its namesake of the same batch; a failure while it
// is written leaves nothing under any name.
TEST(ReceivedPath, AFileInsideTheBatchReplacesItsNamesakeOrLeavesNothing) {
    for (sys::Hiding hiding : both_hidings) {
        testing::TempDir dir;
        testing::write_file(dir / "a.txt", "first");
        // Here the path is kept as given and the old content is replaced; counting up would have
        // produced "a (1).txt" instead.
        auto landed = land_received_file(dir / "a.txt", "", hiding,
                                         [](sys::UnnamedFile &file) { return write_text(file, "second"); });
        ASSERT_TRUE(landed) << landed.error();
        EXPECT_EQ(testing::read_file(dir / "a.txt"), "second");
        // Fails after some bytes were written, as a broken connection does, so there is an
        // unfinished file to clean up.
        auto cut_off = [](sys::UnnamedFile &file) -> IoResult<void> {
            (void)write_text(file, "half");
            return std::unexpected(std::string("kết nối bị ngắt"));
        };
        EXPECT_FALSE(land_received_file(dir / "b.txt", "b.txt", hiding, cut_off));
        // Neither "b.txt" nor a part file for it may remain, and the file that landed before is
        // untouched.
        EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"a.txt"});
    }
}

// What a receiver killed in the middle of a batch leaves: its part files, at the top and inside
// the folder it claimed, written before this run began to receive.
struct KilledReceive {
    testing::TempDir temp;
    fs::path inbox = temp / "Nhận";
    // One hour back keeps old and new files clearly apart, however coarse the file system's time
    // stamps are.
    fs::file_time_type before = fs::file_time_type::clock::now() - std::chrono::hours(1);

    void write(const fs::path &rel, bool stale) {
        fs::create_directories((inbox / rel).parent_path());
        testing::write_file(inbox / rel, "x");
        // The time has to be set after the content, because writing sets it to the current time
        // again.
        if (stale)
            fs::last_write_time(inbox / rel, before);
    }
    // The files differ in place, age and ending. The last one contains ".orvipart" without ending
    // in it, so a search for the text anywhere in the name would delete a user's file.
    KilledReceive() {
        write("báo cáo.pdf.orvipart", true);
        write("Ảnh/2024/a.jpg.orvipart", true);   // the claimed folder held only the part file
        write("Nhạc/xong.mp3", true);             // a finished file of that batch stays
        write("Nhạc/dở.mp3.1.orvipart", true);
        write("đang nhận.bin.orvipart", false);   // written just now
        write("ghi chú.orvipart.txt", true);      // not a part file
    }
    // Only the fate of the part file written just now depends on the cutoff, so the caller says
    // whether it should stay.
    void expect_cleared(bool recent_stays) const {
        EXPECT_FALSE(fs::exists(inbox / "báo cáo.pdf.orvipart"));
        // Removing "a.jpg.orvipart" empties "2024", and removing that empties "Ảnh". "Nhạc" still
        // holds a finished file and therefore stays.
        EXPECT_FALSE(fs::exists(inbox / "Ảnh")) << "the emptied folders go too";
        EXPECT_FALSE(fs::exists(inbox / "Nhạc/dở.mp3.1.orvipart"));
        EXPECT_TRUE(fs::exists(inbox / "Nhạc/xong.mp3"));
        EXPECT_EQ(fs::exists(inbox / "đang nhận.bin.orvipart"), recent_stays);
        EXPECT_TRUE(fs::exists(inbox / "ghi chú.orvipart.txt"));
        EXPECT_TRUE(fs::is_directory(inbox));
    }
};

TEST(ReceivedPath, StalePartFilesOfEarlierRunsAreRemoved) {
    KilledReceive left;
    // The cutoff lies one minute after the old files' time and about 59 minutes before that of the
    // new one, so the two groups fall on different sides.
    remove_stale_part_files(left.inbox, left.before + std::chrono::minutes(1));
    left.expect_cleared(true);
    remove_stale_part_files(left.temp / "none", fs::file_time_type::clock::now()); // no folder yet
}

TEST(ReceivedPath, ReceivingStartsByClearingWhatAKilledReceiveLeft) {
    KilledReceive left;
    auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 8);
    ASSERT_TRUE(listener) << listener.error();
    // The accept loop never returns: it is left waiting for a connection that never comes.
    std::thread(lan_accept_loop_for_testing, std::move(*listener), Shared<LanState>(LanState{}), RepaintHandle{},
                ReceiveOptions{left.inbox, LanTimings{}})
        .detach();
    // Waits up to 500 times 20 ms, ten seconds in all, for the first sign of the clearing on the
    // other thread.
    for (int i = 0; i < 500 && fs::exists(left.inbox / "báo cáo.pdf.orvipart"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // That one file's disappearance does not mean that the clearing is over, so the rest gets a
    // little more time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left.expect_cleared(false); // every part file there was written before receiving began
}

} // namespace
} // namespace orvi
