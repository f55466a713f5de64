/*
 * Feeds small JSON texts to parse_data and checks that each gives either one exact record or an
 * error with a text. A table case pairs an input with a function that edits a default Data into
 * the expected record, so the comparison covers the members the input leaves out as well as those
 * it sets. One test body serves both suites, Valid and Unreadable, and takes its branch by whether
 * the case has an expected record. Two tests outside the table check deep nesting and decoded
 * escapes.
 */
#include "data/data_json_reader.h"

#include "base/utf8.h"
#include "data/data_json_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace orvi {

// Failures show the record as its file text.
void PrintTo(const Data& data, std::ostream* os) {
    *os << serialize_data(data);
}

namespace {

// The optional and the function inside it say different things. No value means the parse must
// fail; a function that changes nothing means it must succeed and give the default record. The
// input "" is a case of the first, "{}" of the second.
struct ReadCase {
    // Also becomes the last part of the test's name, so it must be unique within its suite and
    // hold only letters, digits and underscores, or GoogleTest rejects it.
    const char* name;
    // A std::string and not a C string, because some inputs contain NUL bytes that have to reach
    // the parser; those cases pass an explicit length.
    std::string input;
    // The record the input holds; std::nullopt when the file is unreadable.
    std::optional<std::function<void(Data&)>> expect;
};

std::optional<std::function<void(Data&)>> unreadable() {
    return std::nullopt;
}
// Returns a callable with an empty body, not an empty std::function: the test calls what the
// optional holds, and calling an empty std::function throws.
std::function<void(Data&)> defaults() {
    return [](Data&) {};
}

// GoogleTest finds this overload by argument-dependent lookup when it prints the parameter;
// without it a failure would show the struct as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, GivesTheRecordOrRefusesTheWholeFile) {
    const ReadCase& c = GetParam();
    auto parsed = parse_data(c.input);
    if (!c.expect) {
        // ASSERT leaves the test here if the text was accepted, because the next check reads
        // error(), which belongs to a failed parse.
        ASSERT_FALSE(parsed.has_value()) << "input: " << c.input;
        EXPECT_FALSE(parsed.error().empty());
        return;
    }
    // Has to be an ASSERT too, since the record is dereferenced below.
    ASSERT_TRUE(parsed.has_value()) << "input: " << c.input;
    Data expected;
    (*c.expect)(expected);
    EXPECT_EQ(*parsed, expected) << "input: " << c.input;
}

// The flags, numbers, token and day all differ from the defaults, so a member the reader dropped
// would show in the comparison. The second note gives its members in reverse: in object form the
// key decides, not the position.
const std::string full_object = R"({
  "settings": {"auto_dormant": false, "idle_secs": 300, "share_url": "https://a.vn", "share_token": "mã",
               "share_with_code": false, "auto_update": false},
  "notes": [{"text": "Gọi mẹ", "done": true}, {"done": false, "text": ""}],
  "bookmarks": [{"name": "Tài liệu", "path": "/home/an/Tài liệu"}],
  "pins": ["một", "hai"],
  "water": {"goal": 6, "count": 2, "day": "2026-12-21", "streak": 3}
})";

// Shared by the object case and the array case, which must lead to the same record.
void full_record(Data& d) {
    // Six of these values have a key in full_object. The seventh member has none and is left
    // empty; a settings array with seven elements is refused in the other suite.
    d.settings = {false, 300, "https://a.vn", "mã", false, false, {}};
    d.notes = {{"Gọi mẹ", true}, {"", false}};
    d.bookmarks = {{"Tài liệu", "/home/an/Tài liệu"}};
    d.pins = {"một", "hai"};
    d.water = {6, 2, "2026-12-21", 3};
}

// Inputs that must give a record. The root and the settings may leave members out, which then keep
// their defaults. In array form the position names the member: the root runs settings, notes,
// bookmarks, pins, water.
INSTANTIATE_TEST_SUITE_P(
    Valid, ReadTable,
    ::testing::Values(
        ReadCase{"empty_object", "{}", defaults()}, ReadCase{"empty_root_array", "[]", defaults()},
        ReadCase{"whitespace_around", " \t\r\n{}\n\r\t ", defaults()},
        ReadCase{"full_object_form", full_object, full_record},
        ReadCase{"everything_in_array_form",
                 R"([[false, 300, "https://a.vn", "mã", false, false], [["Gọi mẹ", true], ["", false]],
                    [["Tài liệu", "/home/an/Tài liệu"]], ["một", "hai"], [6, 2, "2026-12-21", 3]])",
                 full_record},
        ReadCase{"only_idle_secs", R"({"settings": {"idle_secs": 20}})",
                 [](Data& d) { d.settings.idle_secs = 20; }},
        ReadCase{"root_array_with_only_settings", R"([{"idle_secs": 20, "auto_update": false}])",
                 [](Data& d) {
                     // The root is an array here while its first element is an object, so each
                     // level chooses its form for itself.
                     d.settings.idle_secs = 20;
                     d.settings.auto_update = false;
                 }},
        ReadCase{"settings_array_stops_early", R"({"settings": [false, 20]})",
                 [](Data& d) {
                     // By position, false goes to auto_dormant and 20 to idle_secs; the four
                     // settings not reached keep their defaults. Notes, bookmarks and water have
                     // no such freedom: a short array there makes the file unreadable.
                     d.settings.auto_dormant = false;
                     d.settings.idle_secs = 20;
                 }},
        ReadCase{"root_array_stops_after_notes", R"([{}, [{"text": "x", "done": true}]])",
                 [](Data& d) {
                     // The empty object fills the settings' place without changing them, so the
                     // list after it lands on notes.
                     d.notes = {{"x", true}};
                 }},
        ReadCase{"unknown_keys_skipped_at_every_level",
                 R"({"later": {"a": [1, {"b": null}], "c": -1.5e3}, "x": null,
                    "settings": {"theme": "tối", "idle_secs": 9, "old": [true, false]},
                    "notes": [{"text": "a", "colour": {"r": 1}, "done": false}],
                    "bookmarks": [{"name": "n", "icon": 7, "path": "p"}],
                    "water": {"goal": 1, "count": 0, "day": "", "streak": 0, "plant": "cây"}})",
                 [](Data& d) {
                     // An unknown member is skipped with its whole value, be it a scalar, an array
                     // or a nested object, and reading goes on behind it: idle_secs follows
                     // "theme", and a bookmark's path follows "icon".
                     d.settings.idle_secs = 9;
                     d.notes = {{"a", false}};
                     d.bookmarks = {{"n", "p"}};
                     d.water = {1, 0, "", 0};
                 }},
        ReadCase{"values_taken_outside_editor_ranges",
                 R"({"settings": {"idle_secs": 0}, "water": {"goal": 0, "count": 4294967295, "day": "x",
                    "streak": 0}})",
                 [](Data& d) {
                     d.settings.idle_secs = 0;
                     // The reader checks type and width, not meaning: a goal of 0 and the day "x"
                     // are taken as they are. 4294967295 is the largest 32-bit value; one more is
                     // refused, as idle_secs_over_u32 shows.
                     d.water = {0, 4294967295u, "x", 0};
                 }},
        ReadCase{"escapes_decoded", R"({"pins": ["\u00e9\"\\\/\b\f\n\r\t\u0000", "\ud83d\ude00"]})",
                 [](Data& d) {
                     // The length is given because the text ends in a NUL, where the C string
                     // constructor would stop: two bytes for é, three for the quote, backslash and
                     // slash, five control characters and the NUL make 11. The surrogate pair d83d
                     // de00 joins into U+1F600, four bytes in UTF-8.
                     d.pins = {std::string("é\"\\/\b\f\n\r\t\0", 11), "\xF0\x9F\x98\x80"};
                 }},
        ReadCase{"unknown_members_beyond_a_double_skipped",
                 R"({"x": 1e309, "later": [-1e400, 1)" + std::string(400, '7') +
                     R"(, 0.5e310, 1.8e308, 1e-400], "settings": {"idle_secs": 9, "old": 1E+999},
                    "notes": [{"text": "1e309", "big": 2e400, "done": false}]})",
                 [](Data& d) {
                     // A skipped number need only be well-formed JSON; whether a double can hold
                     // it does not matter. The same 1e309 given to idle_secs makes the file
                     // unreadable.
                     d.settings.idle_secs = 9;
                     // Inside quotes 1e309 is plain text and must come through unchanged.
                     d.notes = {{"1e309", false}};
                 }},
        ReadCase{"empty_lists", R"({"notes": [], "bookmarks": [], "pins": []})", defaults()},
        ReadCase{"plain_token_kept_as_written", R"({"settings": {"share_token": "prot1:QUJD"}})",
                 [](Data& d) { d.settings.share_token = "prot1:QUJD"; }}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Unreadable, ReadTable,
    ::testing::Values(
        // Outside the JSON value.
        ReadCase{"nothing", "", unreadable()}, ReadCase{"byte_order_mark", "\xEF\xBB\xBF{}", unreadable()},
        ReadCase{"trailing_value", "{} {}", unreadable()}, ReadCase{"trailing_text", "{}x", unreadable()},
        ReadCase{"trailing_nul", std::string("{}\0", 3), unreadable()},
        ReadCase{"nul_then_garbage", std::string("{}\0garbage", 10), unreadable()},
        ReadCase{"line_comment", "// notes\n{}", unreadable()},
        ReadCase{"block_comment", "{/* x */}", unreadable()},
        ReadCase{"trailing_comma_object", R"({"notes": [],})", unreadable()},
        ReadCase{"trailing_comma_array", R"({"pins": ["a",]})", unreadable()},
        ReadCase{"unclosed", R"({"notes": [)", unreadable()},
        ReadCase{"form_feed_as_whitespace", "\f{}", unreadable()},
        // The root and its members.
        ReadCase{"root_null", "null", unreadable()}, ReadCase{"root_number", "5", unreadable()},
        ReadCase{"root_string", R"("{}")", unreadable()},
        ReadCase{"root_array_too_long", R"([{}, [], [], [], [8, 0, "", 0], 1])", unreadable()},
        ReadCase{"settings_null", R"({"settings": null})", unreadable()},
        ReadCase{"settings_string", R"({"settings": "x"})", unreadable()},
        ReadCase{"settings_array_too_long", R"({"settings": [true, 8, "u", "", true, true, true]})",
                 unreadable()},
        ReadCase{"notes_object", R"({"notes": {}})", unreadable()},
        ReadCase{"notes_null", R"({"notes": null})", unreadable()},
        ReadCase{"pins_string", R"({"pins": "a"})", unreadable()},
        ReadCase{"pins_number_element", R"({"pins": ["a", 1]})", unreadable()},
        ReadCase{"pins_null_element", R"({"pins": [null]})", unreadable()},
        ReadCase{"pins_nested_array", R"({"pins": [["a"]]})", unreadable()},
        ReadCase{"note_as_string", R"({"notes": ["a"]})", unreadable()},
        // Strict types.
        ReadCase{"idle_secs_fraction", R"({"settings": {"idle_secs": 8.0}})", unreadable()},
        ReadCase{"idle_secs_exponent", R"({"settings": {"idle_secs": 1e1}})", unreadable()},
        ReadCase{"idle_secs_negative", R"({"settings": {"idle_secs": -1}})", unreadable()},
        ReadCase{"idle_secs_minus_zero", R"({"settings": {"idle_secs": -0}})", unreadable()},
        ReadCase{"idle_secs_over_u32", R"({"settings": {"idle_secs": 4294967296}})", unreadable()},
        ReadCase{"idle_secs_beyond_a_double", R"({"settings": {"idle_secs": 1e309}})", unreadable()},
        ReadCase{"idle_secs_over_u64", R"({"settings": {"idle_secs": 18446744073709551616}})", unreadable()},
        ReadCase{"idle_secs_leading_zero", R"({"settings": {"idle_secs": 08}})", unreadable()},
        ReadCase{"idle_secs_string", R"({"settings": {"idle_secs": "8"}})", unreadable()},
        ReadCase{"idle_secs_null", R"({"settings": {"idle_secs": null}})", unreadable()},
        ReadCase{"auto_dormant_number", R"({"settings": {"auto_dormant": 1}})", unreadable()},
        ReadCase{"auto_dormant_string", R"({"settings": {"auto_dormant": "true"}})", unreadable()},
        ReadCase{"share_url_number", R"({"settings": {"share_url": 5}})", unreadable()},
        ReadCase{"share_url_object", R"({"settings": {"share_url": {}}})", unreadable()},
        ReadCase{"done_one", R"({"notes": [{"text": "a", "done": 1}]})", unreadable()},
        ReadCase{"name_null", R"({"bookmarks": [{"name": null, "path": "p"}]})", unreadable()},
        ReadCase{"day_number", R"({"water": {"goal": 8, "count": 0, "day": 20261221, "streak": 0}})",
                 unreadable()},
        // Records that must be complete.
        ReadCase{"water_without_streak", R"({"notes": [{"text": "a", "done": true}],
                   "water": {"goal": 8, "count": 1, "day": ""}})",
                 unreadable()},
        ReadCase{"water_array_short", R"({"water": [8, 1, ""]})", unreadable()},
        ReadCase{"water_array_long", R"({"water": [8, 1, "", 0, 0]})", unreadable()},
        ReadCase{"water_null", R"({"water": null})", unreadable()},
        ReadCase{"note_without_done", R"({"notes": [{"text": "a"}]})", unreadable()},
        ReadCase{"note_array_short", R"({"notes": [["a"]]})", unreadable()},
        ReadCase{"note_array_long", R"({"notes": [["a", true, "b"]]})", unreadable()},
        ReadCase{"bookmark_without_path", R"({"bookmarks": [{"name": "a", "x": "p"}]})", unreadable()},
        ReadCase{"bookmark_empty_array", R"({"bookmarks": [[]]})", unreadable()},
        // Duplicate keys, also where the value would be skipped and spelt with escapes.
        ReadCase{"duplicate_root_key", R"({"notes": [], "notes": []})", unreadable()},
        ReadCase{"duplicate_setting", R"({"settings": {"idle_secs": 8, "idle_secs": 9}})", unreadable()},
        ReadCase{"duplicate_note_member", R"({"notes": [{"text": "a", "done": true, "text": "b"}]})",
                 unreadable()},
        ReadCase{"duplicate_unknown_key", R"({"x": 1, "x": 1})", unreadable()},
        ReadCase{"duplicate_inside_unknown_value", R"({"x": [{"y": 1, "y": 2}]})", unreadable()},
        ReadCase{"duplicate_spelt_with_escape", R"({"pins": [], "p\u0069ns": []})", unreadable()},
        // Text that is not UTF-8.
        ReadCase{"invalid_byte_in_string", "{\"pins\": [\"a\xFF\"]}", unreadable()},
        ReadCase{"overlong_encoding", "{\"pins\": [\"\xC0\xAF\"]}", unreadable()},
        ReadCase{"encoded_surrogate", "{\"pins\": [\"\xED\xA0\x80\"]}", unreadable()},
        ReadCase{"truncated_sequence", "{\"pins\": [\"\xE1\xBB\"]}", unreadable()},
        ReadCase{"invalid_in_unknown_key", "{\"\xFF\": 1}", unreadable()},
        ReadCase{"lone_surrogate_escape", R"({"pins": ["\ud800"]})", unreadable()},
        ReadCase{"raw_control_character", "{\"pins\": [\"a\nb\"]}", unreadable()},
        ReadCase{"bad_escape", R"({"pins": ["\x41"]})", unreadable()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseData, DeepNestingInAnUnknownMemberDoesNotExhaustTheStack) {
    // The brackets balance and the key is unknown, so the text is valid and must be accepted. A
    // reader or skipper that called itself once per level would need 200000 nested calls here.
    std::string deep = R"({"x": )" + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_TRUE(parse_data(deep).has_value());
    std::string unclosed = R"({"x": )" + std::string(200000, '{');
    EXPECT_FALSE(parse_data(unclosed).has_value());
}

TEST(ParseData, EveryTextReadIsValidUtf8) {
    // Mixes raw UTF-8, a single escape and a surrogate pair in one string, and gives the note in
    // array form.
    auto parsed = parse_data(R"({"pins": ["Vườn \u1EA1\ud83c\udf31"], "notes": [["\u0000", false]]})");
    ASSERT_TRUE(parsed.has_value());
    // d83c df31 joins into U+1F331, written here as its four UTF-8 bytes.
    EXPECT_EQ(parsed->pins[0], "Vườn ạ\xF0\x9F\x8C\xB1");
    EXPECT_TRUE(is_valid_utf8(parsed->pins[0]));
    // Built by count, because a "\0" literal would turn into an empty string and hide a lost NUL.
    EXPECT_EQ(parsed->notes[0].text, std::string(1, '\0'));
}

} // namespace
} // namespace orvi
