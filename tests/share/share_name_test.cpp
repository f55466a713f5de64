/*
 * Checks how a name picked by a sender becomes a name on disk. sanitize_share_name replaces unfit
 * characters, trims the ends and cuts to 150 characters; share_saved_name then adds a copy number
 * and shortens the stem to the limit of the chosen rules. The last test asks only for
 * is_plain_name, running awkward names through both rule sets.
 */
#include "share/share_name.h"

#include "base/file_name_rules.h"
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvi {
namespace {

TEST(SanitizeShareName, Cases) {
    // Replacement goes by character, not by byte: \xc2\x85 is two bytes but gives one '_'. Blanks
    // and dots leave both ends in any mix, and "file" stands in when nothing remains. In
    // "../../etc/passwd" only the leading dots go, so the slash after them becomes the first '_'
    // and the inner ".." stays.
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

TEST(SanitizeShareName, CutsToCharacters) {
    EXPECT_EQ(sanitize_share_name(std::string(200, 'a')), std::string(150, 'a'));
    std::string vietnamese;
    for (int i = 0; i < 160; ++i)
        vietnamese += "ữ"; // three bytes each
    std::string cut = sanitize_share_name(vietnamese);
    // 150 of the 160 letters remain, which is 450 bytes and still above the 255 that one Linux
    // name may take.
    EXPECT_EQ(count_scalars(cut), 150u) << "the byte limit is the saved name's, not this cut's";
    EXPECT_TRUE(is_valid_utf8(cut));
    // The first 150 characters take 152 bytes, so a cut by bytes would lose the three-byte letter;
    // here only the c goes.
    std::string mixed = std::string(149, 'b') + "ữ" + "c";
    EXPECT_EQ(sanitize_share_name(mixed), std::string(149, 'b') + "ữ");
}

// The saved names and their part files fit one name of the file system (255 bytes on Linux, 255
// UTF-16 units on Windows), the stem giving way before the extension.
TEST(ShareSavedName, FitsTheNameLimitKeepingTheExtension) {
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        std::string name;
        std::uint64_t n;
        NameRules rules;
        std::string saved;
    };
    // Posix stems stop at 246 bytes, leaving 9 for ".orvipart". 80 three-byte letters plus " (1)"
    // make 244 and fit; with " (1000)" they make 247, so one letter goes. An extension of 300
    // bytes cannot be kept whole, so that entire name is cut to 246.
    const Case cases[] = {
        {"report.pdf", 0, NameRules::Posix, "report.pdf"},
        {"report.pdf", 2, NameRules::Posix, "report (2).pdf"},
        {"archive.tar.gz", 1, NameRules::Posix, "archive.tar (1).gz"},
        {"notes", 1, NameRules::Posix, "notes (1)"},
        {repeat("ệ", 80) + ".txt", 0, NameRules::Posix, repeat("ệ", 80) + ".txt"},
        {repeat("ệ", 80) + ".txt", 1, NameRules::Posix, repeat("ệ", 80) + " (1).txt"},
        {repeat("ệ", 80) + ".txt", 1000, NameRules::Posix, repeat("ệ", 79) + " (1000).txt"},
        {repeat("ệ", 146) + ".pdf", 0, NameRules::Posix, repeat("ệ", 82) + ".pdf"},
        {repeat("ệ", 146) + ".pdf", 0, NameRules::Windows, repeat("ệ", 146) + ".pdf"},
        {repeat("a", 100) + " " + repeat("b", 200) + ".txt", 0, NameRules::Posix, repeat("a", 100) + " " + repeat("b", 145) + ".txt"},
        {repeat("a", 245) + " b.txt", 0, NameRules::Posix, repeat("a", 245) + ".txt"},
        {"x." + repeat("e", 300), 0, NameRules::Posix, "x." + repeat("e", 244)},
    };
    for (const Case& c : cases) {
        std::string saved = share_saved_name(c.name, c.n, c.rules);
        EXPECT_EQ(saved, c.saved) << c.name << " " << c.n;
        EXPECT_LE(name_length(saved, c.rules), sys::max_name_length);
        std::string part = saved.substr(0, saved.rfind('.') == std::string::npos ? saved.size() : saved.rfind('.')) +
                           ".orvipart";
        EXPECT_LE(name_length(part, c.rules), sys::max_name_length) << part;
    }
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
    // With its colon replaced, the name no longer denotes a device, so no '_' is put in front.
    EXPECT_EQ(sanitize_share_name("NUL:stream", NameRules::Windows), "NUL_stream");
}

TEST(SanitizeShareName, ACutEndsOnNeitherBlankNorDot) {
    // The cut at 150 leaves a blank at the end, so trimming must also follow the cut.
    EXPECT_EQ(sanitize_share_name(std::string(149, 'a') + " b"), std::string(149, 'a'));
    EXPECT_EQ(sanitize_share_name(std::string(148, 'a') + ". b"), std::string(148, 'a'));
}

// Whatever the sender named it, the result is one plain name by the rules of either system.
TEST(SanitizeShareName, ResultIsAlwaysAPlainName) {
    // The explicit length 3 keeps the zero byte inside the string; a plain literal would end at
    // "a".
    for (std::string name : std::vector<std::string>{"../../etc/passwd", "C:\\windows\\x.exe", "d:evil", "a.txt:stream", " . ",
                             "COM1", "x/..", std::string("a\0b", 3), std::string(300, '.') + "a",
                             std::string(149, 'a') + " .b", "\\\\?\\C:\\x", "<>:\"|?*"}) {
        for (NameRules rules : {NameRules::Posix, NameRules::Windows})
            EXPECT_TRUE(is_plain_name(sanitize_share_name(name, rules), rules)) << name;
    }
}

} // namespace
} // namespace orvi
