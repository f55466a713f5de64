/*
 * Checks base64_encode and base64_decode against known pairs, against each other, and against
 * texts the decoder must refuse.
 */
#include "data/share_token.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& [plain, text] : vectors) {
        EXPECT_EQ(base64_encode(plain), text);
        EXPECT_EQ(base64_decode(text), plain) << text;
    }
}

// Grows the input from 1 to 256 bytes, so all three padding cases recur and each byte value
// appears.
TEST(Base64, RoundTripsEveryByteAtEveryLength) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(255 - i));
        ASSERT_EQ(base64_decode(base64_encode(bytes)), bytes) << i;
    }
}

// Covers missing or misplaced padding, whitespace, and the URL alphabet's "-" and "_".
TEST(Base64, RefusesAnythingButCanonicalGroups) {
    for (const char* text : {"Zg", "Zg=", "Z===", "====", "Zg=a", "Zg==Zg==", "Zm9v\n", " Zm9v", "Zm 9",
                             "Zm9-", "Zm9_", "Zm\xC3\xA9"})
        EXPECT_FALSE(base64_decode(text).has_value()) << text;
}

} // namespace
} // namespace orvi
