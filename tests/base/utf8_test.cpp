#include "base/utf8.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Tiếng Việt", "Tiếng Việt"},
        {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
        // A truncated three-byte sequence is one maximal subpart: one replacement.
        {"\xE1\xBB", "\xEF\xBF\xBD"},
        // Surrogates and overlongs are ill-formed at their first byte's range check.
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
        EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.in)));
    }
    EXPECT_FALSE(is_valid_utf8("\xE1\xBB"));
}

TEST(Utf8, CountsScalarValuesAndComposesToNfc) {
    EXPECT_EQ(count_scalars("ễ"), 1u);
    EXPECT_EQ(count_scalars("😀a"), 2u);
    // "e" + circumflex + tilde composes to the one letter ễ.
    EXPECT_EQ(to_nfc("e\xCC\x82\xCC\x83"), "ễ");
    EXPECT_EQ(to_nfc("Đã xong"), "Đã xong");
    EXPECT_TRUE(is_white_space(U'\u3000'));
    EXPECT_TRUE(is_white_space(U'\u0085'));
    EXPECT_FALSE(is_white_space(U'\u200B'));
}

} // namespace
} // namespace orvi
