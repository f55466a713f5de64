/*
 * Pins down three text helpers for display with tables of input and expected output: shortening to
 * one line, the name shown for a path, and a readable file size. The helpers are independent of
 * each other. The cases sit at the edges: limits met exactly, empty input, ill-formed bytes and
 * the largest number.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// White space is collapsed and trimmed before counting, and the ellipsis comes on top of n. "Việc
// cần" is exactly 8 characters, and the blank after it is not kept before the ellipsis.
TEST(Ellipsize, CollapsesWhiteSpaceAndCutsByScalarValues) {
    struct Case {
        std::string text;
        std::size_t n;
        std::string expected;
    } cases[] = {
        {"   mot\thai\n\nba", 10, "mot hai ba"},
        {"abcdef", 3, "abc…"},
        {"abc", 3, "abc"},
        {" \t\n\u00A0\u3000 ", 5, ""},
        {"x", 0, "…"},
        {"", 0, ""},
        {"ễễễễ", 3, "ễễễ…"},
        {"ễ", 1, "ễ"},
        // Every White_Space character splits, also the no-break and ideographic spaces.
        {"a\u00A0b\u2028c\u3000d", 20, "a b c d"},
        // A zero-width space is not white space.
        {"a\u200Bb", 20, "a\u200Bb"},
        {"Việc  cần   làm hôm nay", 8, "Việc cần…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ellipsize(c.text, c.n), c.expected) << '"' << c.text << "\" n=" << c.n;
}

// Slashes and "." at the end are skipped to find the last name. A path that ends in ".." has no
// name of its own and is shown whole.
TEST(FileDisplayName, FollowsPosixPathRules) {
    struct Case {
        std::string path, expected;
    } cases[] = {
        {"/home/an/Báo cáo.pdf", "Báo cáo.pdf"},
        {"/home/an/Ảnh/", "Ảnh"},
        {"/home/an/Ảnh//", "Ảnh"},
        {"/home/an/Ảnh/.", "Ảnh"},
        {"a/./b", "b"},
        {"notes", "notes"},
        {"/", "/"},
        {"", ""},
        {".", "."},
        {"/home/an/..", "/home/an/.."},
        {"..", ".."},
        // Backslashes are ordinary characters in a Linux file name.
        {"/tmp/C:\\x\\y.txt", "C:\\x\\y.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_display_name(c.path), c.expected) << c.path;
}

TEST(FileDisplayName, DecodesInvalidBytesLeniently) {
    EXPECT_EQ(file_display_name("/tmp/a\xff.txt"), "a\xEF\xBF\xBD.txt");
}

// Ties go to the even number: 1536 bytes are 1.5 KB and give 2, and 2560 are 2.5 KB and also give
// 2. The unit is chosen before rounding, so one byte less than a megabyte reads "1024 KB".
TEST(FormatSize, UnitsAndRoundingTiesToEven) {
    struct Case {
        std::uint64_t bytes;
        std::string expected;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {2560, "2 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {5368709120ull * 3, "15.00 GB"},
        {UINT64_MAX, "17179869184.00 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_size(c.bytes), c.expected) << c.bytes;
}

} // namespace
} // namespace orvi
