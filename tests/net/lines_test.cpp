/*
 * Checks the one-line JSON texts that open a transfer and announce its files, in both directions.
 * The writer is compared byte for byte with fixed strings, and the readers get lines in forms that
 * the writer does not produce. Readers return a value or an error text, and the refusal cases look
 * for a part of that text. Tables of cases run in a loop, so each failure message carries the line
 * that caused it.
 */
#include "net/lan_lines.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// The exact bytes matter here: keys in the order from, kind, text, count, total, label, no spaces
// between them, and one newline at the end. Quotes, backslashes and control characters are
// escaped, while Vietnamese letters stay as plain UTF-8.
TEST(LanLines, HelloLineIsCompactInKeyOrderWithEscapes) {
    Hello hello{"Máy An", "text", "a\"b\\c\nd\x01\t", 0, 0, ""};
    EXPECT_EQ(hello_line(hello),
              "{\"from\":\"Máy "
              "An\",\"kind\":\"text\",\"text\":\"a\\\"b\\\\c\\nd\\u0001\\t\",\"count\":0,\"total\":0,"
              "\"label\":\"\"}\n");
    // The largest 64-bit size must come out digit for digit; a detour through a double would round
    // it.
    EXPECT_EQ(entry_line(Entry{"Ảnh/hè 2024.jpg", 18446744073709551615ull}),
              "{\"rel\":\"Ảnh/hè 2024.jpg\",\"size\":18446744073709551615}\n");
}

TEST(LanLines, WrittenLinesReadBack) {
    Hello hello{"PC", "files", "", 3, 12345, "Photos"};
    auto back = parse_hello(hello_line(hello));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->from, "PC");
    EXPECT_EQ(back->kind, "files");
    EXPECT_EQ(back->count, 3u);
    EXPECT_EQ(back->total, 12345u);
    EXPECT_EQ(back->label, "Photos");
}

TEST(LanLines, HelloReaderAcceptsWhatThePeerProtocolAllows) {
    struct Case {
        const char *line;
        const char *from;
        std::uint64_t count;
        const char *label;
    };
    // Keys may come in any order, unknown ones are skipped with all they contain, and white space
    // around the value is allowed. An array gives the fields by position, so the 7 in the fourth
    // place becomes count.
    for (const Case &c : {
             Case{R"({"kind":"files","label":"L","count":2,"from":"A"})", "A", 2, "L"},
             Case{R"({"from":"A","kind":"x","extra":{"deep":[1,2,{"from":1}]},"other":null})", "A", 0, ""},
             Case{" \t\r\n{\"from\":\"A\",\"kind\":\"files\"} \r\n", "A", 0, ""},
             Case{R"(["A","files","",7,9,"nhãn"])", "A", 7, "nhãn"},
             // A number beyond a double in a key that is skipped is skipped with it.
             Case{R"({"from":"A","kind":"files","x":1e309,"y":[-2E+400,{"z":123456789e999}],"count":3})", "A", 3,
                  ""},
             Case{R"({"from":"A","kind":"files","s":"1e309","label":"1e309"})", "A", 0, "1e309"},
         }) {
        auto hello = parse_hello(c.line);
        ASSERT_TRUE(hello) << c.line << ": " << hello.error();
        EXPECT_EQ(hello->from, c.from);
        EXPECT_EQ(hello->count, c.count);
        EXPECT_EQ(hello->label, c.label);
    }
}

TEST(LanLines, HelloReaderRefusesMalformedLines) {
    struct Case {
        const char *line;
        const char *message_part;
    };
    // An array must have exactly six elements, so five and seven both fail. Numbers must be whole
    // and fit 64 bits: 18446744073709551616 is one more than the largest value.
    for (const Case &c : {
             Case{R"({"from":"A","kind":"files","from":"B"})", "duplicate field `from`"},
             Case{R"({"kind":"files"})", "missing field `from`"},
             Case{R"({"from":"A"})", "missing field `kind`"},
             Case{R"(["A","files",""])", "struct Hello with 6 elements"},
             Case{R"(["A","files","",1,2,"",3])", "struct Hello with 6 elements"},
             Case{R"({"from":"A","kind":"files","count":-1})", "count"},
             Case{R"({"from":"A","kind":"files","count":1.5})", "count"},
             Case{R"({"from":"A","kind":"files","total":18446744073709551616})", "total"},
             Case{R"({"from":"A","kind":"files","count":"3"})", "count"},
             Case{R"({"from":"A","kind":"files","count":1e309})", "count"},
             Case{R"({"from":7,"kind":"files"})", "from"},
             Case{R"({"from":"A","kind":"files"}x)", "parse error"},
             Case{R"({"from":"A","kind":"files"}{})", "parse error"},
             Case{R"("just a string")", "struct Hello"},
             Case{"", "parse error"},
             Case{"{\"from\":\"\xff\",\"kind\":\"files\"}", "parse error"},
         }) {
        auto hello = parse_hello(c.line);
        ASSERT_FALSE(hello) << c.line;
        EXPECT_NE(hello.error().find(c.message_part), std::string::npos)
            << c.line << " gave " << hello.error();
    }
}

TEST(LanLines, EntryNeedsBothFields) {
    EXPECT_TRUE(parse_entry(R"({"size":0,"rel":"a"})"));
    EXPECT_TRUE(parse_entry(R"(["a/b",5])"));
    EXPECT_FALSE(parse_entry(R"({"rel":"a"})"));
    EXPECT_FALSE(parse_entry(R"({"size":1})"));
    // A number too large for a double is harmless under an unknown key but refused in size itself.
    auto unknown_huge = parse_entry(R"({"rel":"a","size":4,"mtime":1e400})");
    ASSERT_TRUE(unknown_huge) << unknown_huge.error();
    EXPECT_EQ(unknown_huge->size, 4u);
    EXPECT_FALSE(parse_entry(R"({"rel":"a","size":1e309})"));
    auto wrong_length = parse_entry(R"(["a"])");
    ASSERT_FALSE(wrong_length);
    EXPECT_NE(wrong_length.error().find("struct Entry with 2 elements"), std::string::npos);
    // The NUL escape is decoded and kept, so rel has three bytes. The reader does not judge names;
    // sanitise_rel refuses this one later.
    auto nul = parse_entry(R"({"rel":"a\u0000b","size":1})");
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->rel, std::string("a\0b", 3));
}

} // namespace
} // namespace orvi
