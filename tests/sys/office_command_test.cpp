/*
 * Checks the two steps that turn a script into PowerShell arguments: UTF-8 text to UTF-16LE bytes,
 * then those bytes to Base64 behind a fixed list of switches. The encoded text is decoded with
 * OpenSSL and compared with the first step's output.
 */
#include "sys/office.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace orvi::sys {
namespace {

TEST(Utf16leBytes, WritesEachCodeUnitLowByteFirst) {
    EXPECT_EQ(utf16le_bytes(""), "");
    // The length is given because the expected bytes contain NULs, which would end a plain literal
    // early.
    EXPECT_EQ(utf16le_bytes("A|"), std::string("A\0|\0", 4));
    // U+1EC7 "ệ" is one unit; U+1F600 is the surrogate pair D83D DE00.
    EXPECT_EQ(utf16le_bytes("ệ"), std::string("\xC7\x1E", 2));
    EXPECT_EQ(utf16le_bytes("\U0001F600"), std::string("\x3D\xD8\x00\xDE", 4));
}

TEST(PowershellScriptArguments, EncodeTheScriptAsBase64OfUtf16le) {
    std::string script = "$x = 'Gộp'\nWrite-Output $x\n";
    auto args = powershell_script_arguments(script);
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                        "-EncodedCommand"}));
    const std::string& text = args[5];
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    std::string decoded(text.size(), '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    ASSERT_GT(n, 0);
    // EVP_DecodeBlock counts the padding as zero bytes, so its result is a multiple of 3. One "="
    // in the last group means 2 real bytes out of 3, and the surplus is cut before comparing.
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    decoded.resize(static_cast<std::size_t>(n) - padding);
    EXPECT_EQ(decoded, utf16le_bytes(script));
}

} // namespace
} // namespace orvi::sys
