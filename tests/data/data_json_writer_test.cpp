/*
 * Checks the text serialize_data writes, byte for byte, and that parse_data reads it back to an
 * equal record. One sample record supplies most of the awkward input: quotes, control characters,
 * multi-byte letters and the largest 32-bit number. Writer and reader are tested as a pair, so a
 * change to the format has to keep both in step.
 */
#include "data/data_json_writer.h"

#include "data/data_json_reader.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// Leaves the share token, auto_update and the bookmarks at their defaults, so the layout test sees
// an empty list between filled ones.
Data vietnamese_record() {
    Data d;
    d.settings.auto_dormant = false;
    d.settings.idle_secs = 20;
    d.settings.share_url = "https://chia.vn/sẻ";
    d.settings.share_with_code = false;
    // The 12 bytes cover the short escapes, two control characters without one (0x01 and 0x1f),
    // and 0x7f and the slash, which are written as they are.
    d.notes = {{"Gọi mẹ lúc 7h \"tối\"", true}, {std::string("a\\b\b\f\n\r\t\x01\x1f\x7f/", 12), false}};
    d.pins = {"Xin chào ✓"};
    d.water = {3, 1, "2026-12-21", 4294967295u};
    return d;
}

TEST(SerializeData, WritesTheExactLayout) {
    // Some letters are spelt in hex because a hex escape swallows each hex digit after it: \x63 is
    // the "c" that could not follow \xBA directly. The text ends at the closing brace, without a
    // newline.
    const std::string expected = "{\n"
                                 "  \"settings\": {\n"
                                 "    \"auto_dormant\": false,\n"
                                 "    \"idle_secs\": 20,\n"
                                 "    \"share_url\": \"https://chia.vn/s\xE1\xBA\xBB\",\n"
                                 "    \"share_token\": \"\",\n"
                                 "    \"share_with_code\": false,\n"
                                 "    \"auto_update\": true\n"
                                 "  },\n"
                                 "  \"notes\": [\n"
                                 "    {\n"
                                 "      \"text\": \"G\xE1\xBB\x8Di m\xE1\xBA\xB9 l\xC3\xBA\x63 7h "
                                 "\\\"t\xE1\xBB\x91i\\\"\",\n"
                                 "      \"done\": true\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"text\": \"a\\\\b\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/\",\n"
                                 "      \"done\": false\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"bookmarks\": [],\n"
                                 "  \"pins\": [\n"
                                 "    \"Xin ch\xC3\xA0o \xE2\x9C\x93\"\n"
                                 "  ],\n"
                                 "  \"water\": {\n"
                                 "    \"goal\": 3,\n"
                                 "    \"count\": 1,\n"
                                 "    \"day\": \"2026-12-21\",\n"
                                 "    \"streak\": 4294967295\n"
                                 "  }\n"
                                 "}";
    EXPECT_EQ(serialize_data(vietnamese_record()), expected);
}

TEST(SerializeData, DefaultsWriteEveryListEmptyOnItsKeyLine) {
    const std::string expected = R"({
  "settings": {
    "auto_dormant": true,
    "idle_secs": 8,
    "share_url": ")" + default_share_server() + R"(",
    "share_token": "",
    "share_with_code": true,
    "auto_update": true
  },
  "notes": [],
  "bookmarks": [],
  "pins": [],
  "water": {
    "goal": 8,
    "count": 0,
    "day": "",
    "streak": 0
  }
})";
    EXPECT_EQ(serialize_data(Data{}), expected);
}

TEST(SerializeData, ReadsBackToAnEqualRecord) {
    Data d = vietnamese_record();
    d.bookmarks = {{"Tệp \"x\"", "/tmp/Tệp \"x\""}, {"", ""}};
    // The length keeps the leading NUL, which would otherwise end the string at once.
    d.pins.push_back(std::string("\0\x02", 2));
    d.settings.share_token = "prot1:AAAA";
    auto back = parse_data(serialize_data(d));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, d);
}

// A text that is not UTF-8 (from the clipboard, say) must not make the whole file unreadable.
TEST(SerializeData, RepairsTextThatIsNotUtf8SoTheFileStaysReadable) {
    Data d;
    // The first text has one stray byte, the second a three-byte sequence cut after two. Each
    // becomes a single U+FFFD, the bytes EF BF BD, and the valid letters around it stay.
    d.pins = {"a\xFF" "b", "\xE1\xBB"};
    std::string text = serialize_data(d);
    EXPECT_NE(text.find("\"a\xEF\xBF\xBD" "b\""), std::string::npos);
    auto back = parse_data(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pins, (std::vector<std::string>{"a\xEF\xBF\xBD" "b", "\xEF\xBF\xBD"}));
}

} // namespace
} // namespace orvi
