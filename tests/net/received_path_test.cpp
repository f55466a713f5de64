/*
 * Checks how a path named by a sender becomes a place on the receiver's disk. sanitise_rel splits
 * the text into plain names or refuses it, claim_top_level reserves a name in the destination, and
 * a file is written under an .orvipart name until rename_to_first_free moves it to its final one.
 * The disk tests use real directories with names already taken, because what they protect is that
 * existing content stays as it was.
 */
#include "net/received_path.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using Parts = std::vector<std::string>;

TEST(ReceivedPath, PlainRelativePathsAreSplitIntoNames) {
    struct Case {
        std::string rel;
        Parts parts;
    };
    // Both slashes separate, and empty or "." parts inside a path vanish. Dots matter just when
    // they form the whole name, so "..a" and "b.." stay.
    for (const Case &c :
         {Case{"a", {"a"}}, Case{"a/./b", {"a", "b"}}, Case{"a//b", {"a", "b"}},
          Case{"a\\b/c", {"a", "b", "c"}}, Case{"Ảnh hè/ngày 1.jpg", {"Ảnh hè", "ngày 1.jpg"}},
          Case{"a/b/", {"a", "b"}}, Case{"..a/b..", {"..a", "b.."}}, Case{".gitignore", {".gitignore"}}}) {
        auto parts = sanitise_rel(c.rel);
        ASSERT_TRUE(parts) << c.rel;
        EXPECT_EQ(*parts, c.parts) << c.rel;
    }
}

TEST(ReceivedPath, AnythingButPlainNamesIsABadPath) {
    // The refusal is stricter than staying inside the root: "a/.." fails although it would not
    // escape, and "./x" fails although "a/./b" passes.
    for (std::string rel : {"../x", "a/../../x", "a/..", "/x", "/etc/x", "\\x", "\\\\server\\share\\x", "D:x",
                            "D:\\x", "c:/x", "./x", ".", "", "//", "a/\x01/b", "a\tb", "x\x7f"}) {
        auto parts = sanitise_rel(rel);
        ASSERT_FALSE(parts) << rel;
        EXPECT_EQ(parts.error(), "bad path") << rel;
    }
    // Kept out of the list because a std::string made from a bare literal would end at the NUL.
    EXPECT_FALSE(sanitise_rel(std::string("a\0b", 3)));
}

TEST(ReceivedPath, StemAndExtensionSplitAtTheLastDot) {
    struct Case {
        const char *name;
        const char *stem;
        const char *ext;
    };
    // A dot at the very start opens no extension, so ".gitignore" is all stem. In "..x" the last
    // dot is at index 1, which gives "." and ".x".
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
    auto first = claim_top_level(dir.path(), "report.pdf", false);
    // Gets another name although the test created nothing in between: the claim itself puts the
    // file there.
    auto second = claim_top_level(dir.path(), "report.pdf", false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "report.pdf");
    EXPECT_EQ(second->filename(), "report (1).pdf");

    fs::create_directory(dir / "Photos");
    testing::write_file(dir / "Photos (1)", "a file holds this name");
    // The link's target does not exist, so fs::exists would report the name as free. It has to
    // count as taken.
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
    // A leftover part file is neither reused nor overwritten; the number goes in before the
    // suffix.
    testing::write_file(dir / "a.txt.orvipart", "someone else's");
    auto part = create_part_file(dir / "a.txt");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->filename(), "a.txt.1.orvipart");
    EXPECT_EQ(testing::read_file(dir / "a.txt.orvipart"), "someone else's");
}

TEST(ReceivedPath, ACompleteFileTakesTheFirstFreeNameAndReplacesNothing) {
    testing::TempDir dir;
    testing::write_file(dir / "report.pdf", "old");
    // A directory blocks a file name just as a file does, so the search moves from the plain name
    // past (1) to (2).
    fs::create_directory(dir / "report (1).pdf");
    auto part = open_part_file(dir / "report.pdf");
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->file.write_all(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>("new"), 3)));
    // Closed before the rename, so the final name appears with its content complete.
    ASSERT_TRUE(part->file.close());
    auto landed = rename_to_first_free(part->path, dir.path(), "report.pdf");
    ASSERT_TRUE(landed) << landed.error();
    EXPECT_EQ(landed->filename(), "report (2).pdf");
    EXPECT_EQ(testing::read_file(*landed), "new");
    EXPECT_EQ(testing::read_file(dir / "report.pdf"), "old");
    EXPECT_FALSE(fs::exists(part->path));
}

} // namespace
} // namespace orvi
