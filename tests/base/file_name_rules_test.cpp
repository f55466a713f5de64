/*
 * Checks the file name rules as tables of input and expected answer, each run under both the Posix
 * and the Windows rules. The rules are an argument and not taken from the system the tests run on,
 * so one run covers both. The tests go from single names, through their length and cutting to a
 * limit, to whole absolute paths. A path is judged partly by its components, so a reserved name
 * also spoils a path that contains it.
 */
#include "base/file_name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace orvi {
namespace {

// Each name with what either system's rules make of it.
struct NameCase {
    // A std::string and not a C string, because one case holds a zero byte, which needs the
    // explicit length 3 to survive.
    std::string name;
    bool posix;
    bool windows;
};

// Windows device names are matched without regard to case, on the part before the first dot and
// with blanks at its end ignored: "nul.tar.gz" and "CON .txt" are refused. COM and LPT need
// exactly one digit from 1 to 9 or a superscript ¹, ² or ³, so COM0, COM10 and COM⁴ are plain. A
// letter and colon at the start is refused under both rules, while "1:x" is refused by Windows
// alone.
TEST(FileNameRules, PlainNamesByEachSystem) {
    for (const NameCase &c : {
             // Plain everywhere.
             NameCase{"report.pdf", true, true}, NameCase{"Ảnh hè 2024.jpg", true, true},
             NameCase{".gitignore", true, true}, NameCase{"..a", true, true}, NameCase{"COM10.txt", true, true},
             NameCase{"COM0", true, true}, NameCase{"COMx", true, true}, NameCase{"nul_.txt", true, true},
             NameCase{"CONSOLE", true, true}, NameCase{"xCON", true, true}, NameCase{"a.b.c", true, true},
             NameCase{" leading blank", true, true}, NameCase{"COM\u2074", true, true},
             // Refused everywhere: not one name inside a folder.
             NameCase{"", false, false}, NameCase{".", false, false}, NameCase{"..", false, false},
             NameCase{"a/b", false, false}, NameCase{"a\\b", false, false}, NameCase{"C:", false, false},
             NameCase{"c:windows", false, false}, NameCase{"Z:sub", false, false}, NameCase{"D:Data", false, false},
             NameCase{std::string("a\0b", 3), false, false}, NameCase{"a\tb", false, false},
             NameCase{"x\x7f", false, false},
             // Names Linux stores as they are and Windows would not.
             NameCase{"a.txt:evil", true, false}, NameCase{"1:x", true, false}, NameCase{"COM1", true, false},
             NameCase{"com9", true, false}, NameCase{"LPT1", true, false}, NameCase{"aux.txt", true, false},
             NameCase{"NUL.txt", true, false}, NameCase{"nul.tar.gz", true, false}, NameCase{"Con", true, false},
             NameCase{"PRN.", true, false}, NameCase{"CON .txt", true, false}, NameCase{"COM\u00B9", true, false},
             NameCase{"lpt\u00B2.log", true, false}, NameCase{"COM\u00B3.txt", true, false},
             NameCase{"CONIN$", true, false}, NameCase{"conout$.txt", true, false}, NameCase{"trail.", true, false},
             NameCase{"trail ", true, false}, NameCase{"q?.txt", true, false}, NameCase{"a<b", true, false},
             NameCase{"a>b", true, false}, NameCase{"a|b", true, false}, NameCase{"\"q\"", true, false},
             NameCase{"a*b", true, false}}) {
        EXPECT_EQ(is_plain_name(c.name, NameRules::Posix), c.posix) << c.name;
        EXPECT_EQ(is_plain_name(c.name, NameRules::Windows), c.windows) << c.name;
    }
}

TEST(FileNameRules, LengthsAreBytesOrUtf16Units) {
    EXPECT_EQ(name_length("abc", NameRules::Posix), 3u);
    EXPECT_EQ(name_length("abc", NameRules::Windows), 3u);
    // The letter ả takes three bytes in UTF-8 but one UTF-16 unit: 3 + 1 + 1 = 5 against 3.
    EXPECT_EQ(name_length("ảnh", NameRules::Posix), 5u);
    EXPECT_EQ(name_length("ảnh", NameRules::Windows), 3u);
    // Outside the Basic Multilingual Plane: four bytes, two units.
    EXPECT_EQ(name_length("\U0001F600", NameRules::Posix), 4u);
    EXPECT_EQ(name_length("\U0001F600", NameRules::Windows), 2u);
    // An ill-formed byte becomes U+FFFD in the name that is made.
    EXPECT_EQ(name_length("a\xff", NameRules::Posix), 4u);
    // U+FFFD is three bytes or one unit, hence 1 + 3 = 4 above and 1 + 1 = 2 here.
    EXPECT_EQ(name_length("a\xff", NameRules::Windows), 2u);

    // A cut never splits a character.
    EXPECT_EQ(name_start_within("aảb", 3, NameRules::Posix), "a");
    EXPECT_EQ(name_start_within("aảb", 4, NameRules::Posix), "aả");
    EXPECT_EQ(name_start_within("aảb", 2, NameRules::Windows), "aả");
    // The emoji is a pair of two units. With "a" it needs 3, so a limit of 2 leaves "a" and not
    // half a pair.
    EXPECT_EQ(name_start_within("a\U0001F600", 2, NameRules::Windows), "a");
    EXPECT_EQ(name_start_within("abc", 10, NameRules::Posix), "abc");
}

// Posix needs a leading slash, Windows a drive with a separator or a server with a share. "C:x"
// and "\x" depend on a current folder or drive and are refused, as are the device forms "\\.\" and
// "\\?\". Doubled separators are accepted, but "." and ".." components are not. Under Posix a path
// component may hold a backslash or colon, though is_plain_name refuses "a\b" on its own.
TEST(FileNameRules, AbsolutePathsOfPlainNames) {
    struct PathCase {
        std::string path;
        bool posix;
        bool windows;
    };
    for (const PathCase &c : {
             PathCase{"/home/lan/Tài liệu/a.pdf", true, false}, PathCase{"/", true, false},
             PathCase{"/home/lan/a\\b:c", true, false}, PathCase{"/home/../etc/passwd", false, false},
             PathCase{"/home/./x", false, false}, PathCase{"relative/x", false, false}, PathCase{"", false, false},
             PathCase{"C:\\Users\\Lan\\Tài liệu\\a.pdf", false, true}, PathCase{"C:/Users/a.pdf", false, true},
             PathCase{"d:\\", false, true}, PathCase{"C:\\a\\\\b", false, true},
             PathCase{"\\\\server\\share\\a.pdf", false, true}, PathCase{"\\\\server\\share", false, true},
             PathCase{"C:x", false, false}, PathCase{"\\x", false, false}, PathCase{"\\\\.\\COM1", false, false},
             PathCase{"\\\\?\\C:\\x", false, false}, PathCase{"\\\\server", false, false},
             PathCase{"C:\\x\\nul.txt", false, false}, PathCase{"C:\\a.txt:stream", false, false},
             PathCase{"C:\\x\\..\\y", false, false}, PathCase{"C:\\x\\trail.\\y", false, false},
             PathCase{"C:\\x\\c:y", false, false}}) {
        EXPECT_EQ(is_plain_absolute_path(c.path, NameRules::Posix), c.posix) << c.path;
        EXPECT_EQ(is_plain_absolute_path(c.path, NameRules::Windows), c.windows) << c.path;
    }
}

} // namespace
} // namespace orvi
