#include "share/share_name.h"

#include "base/file_name_rules.h"
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvi {
namespace {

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
    EXPECT_EQ(count_scalars(cut), 76u);
    EXPECT_EQ(cut.size(), 228u);
    EXPECT_TRUE(is_valid_utf8(cut));
    std::string mixed = std::string(149, 'b') + "ữ" + "c";
    EXPECT_EQ(sanitize_share_name(mixed), std::string(149, 'b') + "ữ");
}

// Names that Windows would open as devices keep their text behind a '_' there; Linux stores them
// as they are.
TEST(SanitizeShareName, DeviceNamesOnlyOnWindows) {
    for (std::string name : {"CON", "nul.txt", "Aux.tar.gz", "COM1.pdf", "lpt9", "COM\u00B9.txt", "con .txt",
                             "conout$"}) {
        EXPECT_EQ(sanitize_share_name(name, NameRules::Windows), "_" + name) << name;
        EXPECT_EQ(sanitize_share_name(name, NameRules::Posix), name) << name;
    }
    EXPECT_EQ(sanitize_share_name("COM10.txt", NameRules::Windows), "COM10.txt");
    EXPECT_EQ(sanitize_share_name("NUL:stream", NameRules::Windows), "NUL_stream");
}

TEST(SanitizeShareName, ACutEndsOnNeitherBlankNorDot) {
    EXPECT_EQ(sanitize_share_name(std::string(149, 'a') + " b"), std::string(149, 'a'));
    EXPECT_EQ(sanitize_share_name(std::string(148, 'a') + ". b"), std::string(148, 'a'));
}

// Whatever the sender named it, the result is one plain name by the rules of either system.
TEST(SanitizeShareName, ResultIsAlwaysAPlainName) {
    for (std::string name : std::vector<std::string>{"../../etc/passwd", "C:\\windows\\x.exe", "d:evil", "a.txt:stream", " . ",
                             "COM1", "x/..", std::string("a\0b", 3), std::string(300, '.') + "a",
                             std::string(149, 'a') + " .b", "\\\\?\\C:\\x", "<>:\"|?*"}) {
        for (NameRules rules : {NameRules::Posix, NameRules::Windows})
            EXPECT_TRUE(is_plain_name(sanitize_share_name(name, rules), rules)) << name;
    }
}

} // namespace
} // namespace orvi
