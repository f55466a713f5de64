/*
 * Checks the logic behind the bookmarks tab without drawing anything: cleaning the typed path,
 * adding and removing entries, choosing a badge and laying cells out in rows. The functions work
 * on a plain vector of Bookmark or on strings, and the ones that change the list report through
 * their result whether they did. Only the badge test touches the disk, because a folder is
 * recognised by looking it up.
 */
#include "base/input_text.h"
#include "tabs/bookmarks_panel.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvi {
namespace {

TEST(BookmarkInput, StripsWhiteSpaceThenQuotationMarks) {
    EXPECT_EQ(bookmark_path_from_input("  \"/home/an/Tài liệu/báo cáo.pdf\"  "),
              "/home/an/Tài liệu/báo cáo.pdf");
    EXPECT_EQ(bookmark_path_from_input("\"\"/srv/x\"\""), "/srv/x");
    // The no-break space is more than one byte in UTF-8, so trimming byte by byte with ASCII rules
    // would miss it.
    EXPECT_EQ(bookmark_path_from_input("\u00a0/srv/x\n"), "/srv/x");
    // Quotes go first only at the ends after trimming: blanks inside them stay.
    EXPECT_EQ(bookmark_path_from_input("\" /srv/x \""), " /srv/x ");
    EXPECT_EQ(bookmark_path_from_input(""), std::nullopt);
    EXPECT_EQ(bookmark_path_from_input("  \"\"  "), std::nullopt);
    EXPECT_EQ(bookmark_path_from_input("\t"), std::nullopt);
}

TEST(SubmitBookmark, AppendsWithTheLastComponentAsNameAndAllowsTheSamePathTwice) {
    std::vector<Bookmark> bookmarks{{"a", "/a"}};
    // The closing slash stays in the stored path but must not leave the name empty: the name is
    // still the last component.
    std::string input = " \"/home/an/Ảnh/\" ";
    EXPECT_TRUE(submit_bookmark(bookmarks, input));
    EXPECT_TRUE(input.empty());
    input = "/home/an/Ảnh/";
    EXPECT_TRUE(submit_bookmark(bookmarks, input));
    ASSERT_EQ(bookmarks.size(), 3u);
    EXPECT_EQ(bookmarks[1], (Bookmark{"Ảnh", "/home/an/Ảnh/"}));
    EXPECT_EQ(bookmarks[2], bookmarks[1]);

    // The field is emptied only when a bookmark is added; rejected input stays exactly as typed.
    input = "  \"\" ";
    EXPECT_FALSE(submit_bookmark(bookmarks, input));
    EXPECT_EQ(input, "  \"\" ");
    EXPECT_EQ(bookmarks.size(), 3u);
}

TEST(BookmarkBadge, FolderExtensionOrFile) {
    testing::TempDir dir;
    // The dot in the name makes it look like a file with an extension, so the folder check has to
    // win over the extension.
    std::filesystem::create_directories(dir / "Dự án.v2");
    testing::write_file(dir / "report.pdf", "x");
    // A dot at the very start or end of the name gives no extension, hence FILE. Upper-casing
    // covers all of Unicode and may lengthen the text: ß becomes SS.
    struct Case {
        std::string path, badge;
    } cases[] = {
        {(dir / "Dự án.v2").string(), "DIR"},
        {(dir / "Dự án.v2").string() + "/", "DIR"},
        {(dir / "report.pdf").string(), "PDF"},
        {"/nowhere/report.pdf", "PDF"}, // a file that does not exist still shows its extension
        {"/nowhere/archive.tar.gz", "GZ"},
        {"/nowhere/Makefile", "FILE"},
        {"/nowhere/.bashrc", "FILE"},
        {"/nowhere/name.", "FILE"},
        {"/nowhere/ảnh.tệp", "TỆP"},
        {"/nowhere/x.straße", "STRASSE"},
        {"C:\\Users\\an\\bảng.XLSX", "XLSX"},
        {"/nowhere/photo.jpeg2000", "JPEG2000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookmark_badge(c.path), c.badge) << c.path;
}

// A span is the first index and the number of cells, so three bookmarks give {0, 2} and a last row
// {2, 1}.
TEST(BookmarkRows, TwoCellsToARow) {
    using Rows = std::vector<BookmarkRowSpan>;
    EXPECT_EQ(bookmark_rows(0), Rows{});
    EXPECT_EQ(bookmark_rows(1), (Rows{{0, 1}}));
    EXPECT_EQ(bookmark_rows(2), (Rows{{0, 2}}));
    EXPECT_EQ(bookmark_rows(3), (Rows{{0, 2}, {2, 1}}));
    EXPECT_EQ(bookmark_rows(6), (Rows{{0, 2}, {2, 2}, {4, 2}}));
}

TEST(BookmarkRemoval, AppliesOnlyAValidSlot) {
    std::vector<Bookmark> bookmarks{{"a", "/a"}, {"b", "/b"}, {"c", "/c"}};
    EXPECT_FALSE(apply_bookmark_removal(bookmarks, std::nullopt));
    EXPECT_FALSE(apply_bookmark_removal(bookmarks, 7));
    // Slots refer to the list as it is now: removing 2 leaves a and b, then removing 0 leaves b.
    EXPECT_TRUE(apply_bookmark_removal(bookmarks, 2));
    EXPECT_TRUE(apply_bookmark_removal(bookmarks, 0));
    EXPECT_EQ(bookmarks, (std::vector<Bookmark>{{"b", "/b"}}));
}

} // namespace
} // namespace orvi
