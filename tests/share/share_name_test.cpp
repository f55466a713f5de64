/*
 * Checks how a received name is made usable as a single file name. Forbidden characters become
 * underscores, outer spaces and dots are trimmed, and a name with nothing left becomes "file".
 * Long names are then cut without splitting a character.
 */
#include "share/share_name.h"

#include "base/utf8.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// Replacement leaves dots alone and trimming then takes the outer ones: "../../etc/passwd" becomes
// ".._.._etc_passwd", then "_.._etc_passwd".
TEST(SanitizeShareName, Cases) {
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"a/b\\c:d?.txt", "a_b_c_d_.txt"},
        {"x*y\"z<w>v|u", "x_y_z_w_v_u"},
        {"tab\there\n", "tab_here_"},
        {"\x7f\xc2\x85\xc2\x9f", "___"},
        {"  ảnh đẹp.jpg  ", "ảnh đẹp.jpg"},
        {"...hidden...", "hidden"},
        {". . .", "file"},
        {" ", "file"},
        {"", "file"},
        {"\xc2\xa0.\xe3\x80\x80.\xc2\xa0", "file"}, // no-break space and ideographic space
        {"\xe3\x80\x80tên\xc2\xa0", "tên"},
        {" . a . ", "a"},
        {"..", "file"},
        {"../../etc/passwd", "_.._etc_passwd"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(sanitize_share_name(in), out) << in;
}

TEST(SanitizeShareName, CutsToCharactersThenBytes) {
    EXPECT_EQ(sanitize_share_name(std::string(200, 'a')), std::string(150, 'a'));
    std::string vietnamese;
    for (int i = 0; i < 160; ++i)
        vietnamese += "ữ"; // three bytes each
    std::string cut = sanitize_share_name(vietnamese);
    // 150 of these characters would take 450 bytes, so the byte limit decides: 76 take 228, and a
    // 77th would make 231.
    EXPECT_EQ(count_scalars(cut), 76u);
    EXPECT_EQ(cut.size(), 228u);
    EXPECT_TRUE(is_valid_utf8(cut));
    std::string mixed = std::string(149, 'b') + "ữ" + "c";
    EXPECT_EQ(sanitize_share_name(mixed), std::string(149, 'b') + "ữ");
}

} // namespace
} // namespace orvi
