/*
 * Checks the small text functions that the updater's decisions rest on, without running a check.
 * Most tests walk a table of inputs and results, and a failing row names its input or its purpose.
 * Version numbers are first read into lists and then compared; digests, keys and signatures are
 * first tried as plain encodings and then together in the signature test. Text that cannot be read
 * gives a plain result, such as 0, nullopt or false, and these tables fix which one.
 */
#include "update/update_text.h"

#include "update/update_http.h"
#include "update/update_test_host.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

using testing::TestKey;

TEST(ParseVersion, TrimsDropsLeadingVsAndReadsEachPiece) {
    struct Case {
        std::string text;
        std::vector<std::uint64_t> numbers;
    };
    // A piece that is not an unsigned number counts as 0 and keeps its place, so "1.x.3" is {1, 0,
    // 3}. Only a lower-case v is dropped, which leaves "V1" as {0}. The last number of the long
    // row is 2^64, one too large for 64 bits, and becomes 0.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"0.1.0", {0, 1, 0}},
        {" v0.1.0\n", {0, 1, 0}},
        {"vv2", {2}},
        {"1..+3", {1, 0, 3}},
        {"1.x.3", {1, 0, 3}},
        {"1.-2", {1, 0}},
        {"18446744073709551615.18446744073709551616", {18446744073709551615ull, 0}},
        {"V1", {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_version(c.text), c.numbers) << c.text;
}

TEST(VersionIsNewer, ComparesNumberByNumberWithMissingOnesAsZero) {
    struct Case {
        std::string offered;
        bool newer;
    };
    const Case cases[] = {
        {"0.1.0", false}, {"v0.1.0", false}, {"0.1", false}, {"0.1.0.0", false}, {"0.2", true},
        {"v1", true},     {"0.0.9", false},  {"", false},    {"abc", false},     {"0.1.0.1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_is_newer(c.offered, "0.1.0"), c.newer) << c.offered;
}

TEST(DecodeBase64url, AcceptsOnlyTheUrlAlphabetWithoutPadding) {
    EXPECT_EQ(decode_base64url(""), std::string());
    EXPECT_EQ(decode_base64url("TWFu"), std::string("Man"));
    EXPECT_EQ(decode_base64url("TWE"), std::string("Ma"));  // leftover bits dropped
    EXPECT_EQ(decode_base64url(" TQ\n"), std::string("M")); // trimmed
    // The values 62, 63, 62, 63 make the bits 11111011 11111111 10111111.
    EXPECT_EQ(decode_base64url("-_-_"), std::string("\xfb\xff\xbf", 3));
    EXPECT_EQ(decode_base64url("TQ=="), std::nullopt); // padding
    EXPECT_EQ(decode_base64url("+/+/"), std::nullopt); // standard alphabet
    EXPECT_EQ(decode_base64url("TW Fu"), std::nullopt);
}

TEST(HexLower, WritesTwoLowercaseDigitsPerByte) {
    EXPECT_EQ(hex_lower(""), "");
    // The length is given because the first byte is a NUL, which would end the string at once.
    EXPECT_EQ(hex_lower(std::string("\x00\xab\x0f\xff", 4)), "00ab0fff");
}

TEST(ManifestSignature, CoversTheVersionAndTheLowerCasedDigest) {
    TestKey key;
    std::string lower(64, 'a'), upper(64, 'A');
    std::string good = key.sign("orvi-update|0.2.0|" + lower);
    std::string over_upper = key.sign("orvi-update|0.2.0|" + upper);
    std::string pub = key.public_text();
    struct Case {
        std::string key, sha256, sig;
        bool valid;
        const char* what;
    };
    // The digest is lower-cased before the check, so only a signature over the lower-case text can
    // hold. The rows with a foreign character keep the right length, and the short key of 40
    // characters decodes well to 30 bytes, so each tries one rule alone.
    const Case cases[] = {
        {pub, lower, good, true, "as signed"},
        {pub, upper, good, true, "upper-case digest in the manifest"},
        {pub + "\n", lower, good, true, "key with a trailing line break"},
        {pub, lower, over_upper, false, "signed over the upper-case digest"},
        {pub, std::string(64, 'b'), good, false, "another digest"},
        {pub + "=", lower, good, false, "padded key"},
        {pub, lower, good + "==", false, "padded signature"},
        {pub.substr(0, 42) + "+", lower, good, false, "key outside the alphabet"},
        {pub, lower, "/" + good.substr(1), false, "signature outside the alphabet"},
        {pub.substr(0, 40), lower, good, false, "short key"},
        {TestKey().public_text(), lower, good, false, "another key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manifest_signature_valid(c.key, "0.2.0", c.sha256, c.sig), c.valid) << c.what;
    EXPECT_FALSE(manifest_signature_valid(pub, "0.2.1", lower, good)) << "another version";
}

TEST(ContentLength, IsAnUnsignedDecimalWithAnOptionalPlus) {
    EXPECT_EQ(content_length_value("1234"), 1234u);
    EXPECT_EQ(content_length_value("+7"), 7u);
    EXPECT_EQ(content_length_value(""), 0u);
    EXPECT_EQ(content_length_value("-7"), 0u);
    EXPECT_EQ(content_length_value("12a"), 0u);
    // Too large for 64 bits, which gives 0 like any other unreadable value.
    EXPECT_EQ(content_length_value("99999999999999999999"), 0u);
}

} // namespace
} // namespace orvi
