/*
 * Checks the pure text rules behind share links, with no server involved. An address is tidied, a
 * link is split into base and id, and the key is turned into text and back. parse_share_input
 * brings these together: it decides whether the user's text is a link with a key, a six-digit
 * code, or an error to show.
 */
#include "share/share_link.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(NormalizeServerUrl, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"host/", "https://host"},
        {"https://host///", "https://host"},
        {"  http://127.0.0.1:8080/  ", "http://127.0.0.1:8080"},
        {"HTTP://host", "https://HTTP://host"},
        {"share.orvi.app", "https://share.orvi.app"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalize_server_url(in), out) << in;
}

TEST(SplitShareLink, AtTheLastMarker) {
    EXPECT_EQ(split_share_link("https://host/s/AbC"),
              (std::pair<std::string, std::string>{"https://host", "AbC"}));
    EXPECT_EQ(split_share_link("https://h/s/x/s/y"),
              (std::pair<std::string, std::string>{"https://h/s/x", "y"}));
    EXPECT_EQ(split_share_link("https://host/AbC"), std::nullopt);
}

TEST(KeyText, RoundTripsAndRefusesAnythingElse) {
    ShareKey key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 37 + 250);
    std::string text = key_text(key);
    EXPECT_EQ(text.size(), 43u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(decode_key_text(text), key);
    ShareKey zeros{};
    EXPECT_EQ(key_text(zeros), std::string(43, 'A'));
    // Only the exact 43-character form decodes: padding, a missing character and extra characters
    // are all refused.
    EXPECT_EQ(decode_key_text(text + "="), std::nullopt);
    EXPECT_EQ(decode_key_text(text.substr(0, 42)), std::nullopt);
    EXPECT_EQ(decode_key_text(text + "AAAA"), std::nullopt);
    std::string plus = text;
    // '+' belongs to standard base64, not to the URL form, which has '-' and '_' instead.
    plus[3] = '+';
    EXPECT_EQ(decode_key_text(plus), std::nullopt);
    EXPECT_EQ(decode_key_text(""), std::nullopt);
}

TEST(ParseShareInput, LinksAndCodes) {
    // std::get throws when the result is of another kind, so these helpers also fail a test whose
    // input was classified wrongly.
    auto link = [](std::string_view in) {
        return std::get<ShareLinkTarget>(std::get<ShareTarget>(parse_share_input(in)));
    };
    auto code = [](std::string_view in) {
        return std::get<ShareCodeTarget>(std::get<ShareTarget>(parse_share_input(in))).digits;
    };
    auto error = [](std::string_view in) { return std::get<std::string>(parse_share_input(in)); };

    ShareLinkTarget plain = link("  host.example/s/Id_1#KEY#more  ");
    EXPECT_EQ(plain.base, "https://host.example");
    EXPECT_EQ(plain.id, "Id_1");
    // The first '#' ends the id; later ones stay in the key.
    EXPECT_EQ(plain.key, "KEY#more");
    ShareLinkTarget port = link("http://127.0.0.1:8080/s/abc#k");
    EXPECT_EQ(port.base, "http://127.0.0.1:8080");
    EXPECT_EQ(port.id, "abc");

    EXPECT_EQ(code("  123 456  "), "123456");
    EXPECT_EQ(code("https://host/s/123456"), "123456"); // no '#': looked up as a code
    EXPECT_EQ(error("12345"), "Nhập mã 6 số hoặc dán link");
    EXPECT_EQ(error("abc#def"), "Nhập mã 6 số hoặc dán link");
    EXPECT_EQ(error("1234567"), "Nhập mã 6 số hoặc dán link");
    // "/s/" appears only after the '#', so the part before it holds no id.
    EXPECT_EQ(error("https://host#/s/x"), "Link không đúng");
}

} // namespace
} // namespace orvi
