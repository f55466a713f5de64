/*
 * Checks the small rules around running an office script: reading the timeout, turning standard
 * error into one message, naming the pid file, refusing an input path and measuring an output. The
 * first two tests walk tables of input and expected result, and print the input when a case fails.
 * The size test works on real files in a temporary folder of its own.
 */
#include "docs/office_script.h"

#include "sys/net_identity.h"

#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(OfficeTimeout, AcceptsOnlyAnUnsignedDecimalWithAnOptionalPlus) {
    struct Case {
        const char* value;
        std::uint64_t seconds;
    };
    // Unusable text falls back to 240, while an explicit 0 stays 0. The two twenty-digit values
    // sit on either side of the 64-bit limit: 2^64 - 1 is accepted, one more overflows and gives
    // 240.
    const Case cases[] = {
        {nullptr, 240},
        {"", 240},
        {"5", 5},
        {"+5", 5},
        {"0", 0},
        {"007", 7},
        {"abc", 240},
        {"-3", 240},
        {"+", 240},
        {"++5", 240},
        {" 5", 240},
        {"5s", 240},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 240},
        {"99999999999999999999999", 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(office_timeout_seconds(c.value), c.seconds) << (c.value ? c.value : "(unset)");
}

TEST(OfficeScriptErrorText, IsTheFirstNonEmptyLineTrimmedAndCut) {
    // “ệ” takes three bytes in UTF-8, so the expected 120 are characters: a limit of 120 bytes
    // would keep 40.
    std::string long_line;
    for (int i = 0; i < 130; ++i)
        long_line += "ệ";
    std::string cut;
    for (int i = 0; i < 120; ++i)
        cut += "ệ";
    struct Case {
        std::string err;
        std::string text;
    };
    const Case cases[] = {
        {"", "Office không chạy được"},
        {" \n\t\r\n  \n", "Office không chạy được"},
        {"\n\n  Không mở được A.docx  \r\nsecond line\n", "Không mở được A.docx"},
        {long_line + "\n", cut},
        {"\xff\xfe bad bytes\n", "\xEF\xBF\xBD\xEF\xBF\xBD bad bytes"},
        {"\u3000 wide space first\n", "wide space first"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(office_script_error_text(c.err), c.text) << c.err;
}

TEST(OfficePidFile, NamesTheProcessAndTheCall) {
    auto path = office_pid_file(7);
    EXPECT_EQ(path.filename().string(), fmt::format("orvi-office-{}-7.pid", sys::process_id()));
    EXPECT_NE(office_pid_file(7), office_pid_file(8));
}

TEST(RunOfficeScript, RefusesAnInputWhosePathHoldsTheSeparator) {
    auto result = run_office_script("mergeword", {"/tmp/a|b.docx", "/tmp/c.docx"}, "/tmp/out.docx");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "Đường dẫn có ký tự “|”, không dùng được: a|b.docx");
}

TEST(OfficeOutputSize, CountsOnlyANonEmptyRegularFileThatIsNoLink) {
    testing::TempDir dir;
    testing::write_file(dir / "written.pdf", "%PDF-1.7\n");
    testing::write_file(dir / "empty.pdf", "");
    std::filesystem::create_directory(dir / "folder.pdf");
    std::filesystem::create_symlink(dir / "written.pdf", dir / "link.pdf");
    // The text written above is 9 bytes long with its newline. The link leads to that same file,
    // so its 0 comes from being a link, not from its target.
    EXPECT_EQ(office_output_size(dir / "written.pdf"), 9u);
    for (const char* name : {"empty.pdf", "folder.pdf", "link.pdf", "gone.pdf"})
        EXPECT_EQ(office_output_size(dir / name), 0u) << name;
}

} // namespace
} // namespace orvi
