/*
 * Checks the small steps between a PDF signature dictionary and the text shown for it: measuring a
 * DER value that has padding behind it, decoding text strings, shaping the signing time and
 * wording the verdict. The tests pass plain values to these functions and compare the results with
 * tables, so a new edge case is usually one more row. Nothing is signed here; the report test
 * fills SignatureCheck values by hand and compares the joined report with its single lines.
 */
#include "pdfsig/der_length.h"
#include "pdfsig/pdf_text_string.h"
#include "pdfsig/signature_check.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

namespace orvi {
namespace {

std::size_t der(std::vector<unsigned char> bytes) { return der_prefix_length(bytes); }

TEST(DerPrefixLength, ReadsDefiniteLengthsAndFallsBackToTheWholeCount) {
    // 0x82 announces two length bytes, so 0x01 0x00 means 256 content bytes after a 4-byte header.
    // The buffer of 300 is larger than 260, which shows that the zeros behind the value are not
    // counted.
    std::vector<unsigned char> long_form(300, 0);
    long_form[0] = 0x30, long_form[1] = 0x82, long_form[2] = 0x01, long_form[3] = 0x00; // 256 + 4
    EXPECT_EQ(der_prefix_length(long_form), 260u);
    long_form[2] = 0x02; // 512 + 4, past the end
    EXPECT_EQ(der_prefix_length(long_form), 300u);

    struct Case {
        std::vector<unsigned char> bytes;
        std::size_t length;
    } cases[] = {
        {{}, 0},
        {{0x30}, 1},
        {{0x31, 0x01, 0x00, 0x00}, 4},             // not a SEQUENCE
        {{0x30, 0x02, 0xAA, 0xBB, 0, 0, 0}, 4},    // short form
        {{0x30, 0x7F, 0x00}, 3},                   // short form past the end is capped
        {{0x30, 0x81, 0x03, 1, 2, 3, 0, 0}, 6},    // one length byte
        {{0x30, 0x80, 1, 2, 0, 0}, 6},             // indefinite form
        {{0x30, 0x85, 0, 0, 0, 0, 1, 0}, 8},       // five length bytes
        {{0x30, 0x83, 0x00}, 3},                   // length field cut short
        {{0x30, 0x84, 0, 0, 0, 1, 9, 0, 0}, 7},    // four length bytes
        {{0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, 6}, // a length that would overflow 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(der(c.bytes), c.length) << testing::PrintToString(c.bytes);
}

TEST(PdfTextString, DecodesUtf16BigEndianBehindTheMarkAndUtf8Otherwise) {
    // The backslashes are doubled so that the PDF parser, not the C++ compiler, reads the octal
    // escapes: \303\252 are the two UTF-8 bytes of "ê". /B holds the surrogate pair D83D DE00,
    // which must be joined into one character. /H and /I are present but are not strings, and give
    // the same empty text as a missing key.
    auto dict = QPDFObjectHandle::parse("<< /A <FEFF004E006701B01EDD0069> /B <FEFFD83DDE00> /C <FEFF0041D800> /D <FEFF004100> /E <FEFF>"
                                        " /F (Tr\\303\\252n) /G <FF41> /H 12 /I /Name >>");
    struct Case {
        const char* key;
        std::string text;
    } cases[] = {
        {"/A", "Người"},
        {"/B", "😀"},
        {"/C", "A\xEF\xBF\xBD"}, // an unpaired surrogate is replaced
        {"/D", "A"},             // the odd last byte is ignored
        {"/E", ""},
        {"/F", "Trên"},
        {"/G", "\xEF\xBF\xBD" "A"}, // not UTF-8: replaced, not dropped
        {"/H", ""},
        {"/I", ""},
        {"/Missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf_text_string(dict, c.key), c.text) << c.key;
    // A null object in place of the dictionary also gives empty text, so callers need no check of
    // their own.
    EXPECT_EQ(pdf_text_string(QPDFObjectHandle::newNull(), "/A"), "");
}

TEST(FormatSignedAt, ShowsDayMonthYearAndTimeOrTheTextAsItStands) {
    // Twelve digits, down to the minute, are needed after any "D:" marks; seconds and zone are
    // dropped without converting the time. With 11 digits or a letter among them the input comes
    // back unchanged, "D:" included.
    struct Case {
        const char* m;
        const char* shown;
    } cases[] = {
        {"D:20240314090512+07'00'", "14/03/2024 09:05"},
        {"D:D:202403140905", "14/03/2024 09:05"},
        {"202403140905", "14/03/2024 09:05"},
        {"D:2024", "D:2024"},
        {"D:20240314090", "D:20240314090"},
        {"D:2024031409x5", "D:2024031409x5"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_signed_at(c.m), c.shown) << c.m;
}

TEST(SignatureReport, VerdictsAndLineParts) {
    using T = SignatureTrust;
    // The first two rows show that a failed check outranks the rest: neither trust nor coverage
    // changes the wording once verified is false. Untrusted and NoChain read alike in the later
    // rows.
    struct Case {
        bool verified;
        T trust;
        bool whole;
        std::string_view verdict;
    } cases[] = {
        {false, T::Trusted, true, "✕ Không hợp lệ"},
        {false, T::NoChain, false, "✕ Không hợp lệ"},
        {true, T::Trusted, true, "✓ Hợp lệ"},
        {true, T::Trusted, false, "✓ Hợp lệ (có nội dung thêm sau khi ký)"},
        {true, T::Untrusted, true, "! Nội dung nguyên vẹn, chưa xác thực người ký"},
        {true, T::NoChain, true, "! Nội dung nguyên vẹn, chưa xác thực người ký"},
        {true, T::Untrusted, false, "! Nguyên vẹn đến lúc ký, có nội dung thêm sau"},
        {true, T::NoChain, false, "! Nguyên vẹn đến lúc ký, có nội dung thêm sau"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(signature_verdict({.verified = c.verified, .covers_whole = c.whole, .trust = c.trust}), c.verdict);

    // A default SignatureCheck counts as not verified. Its line names the missing signer in words,
    // while an empty time, reason and detail leave no separator or brackets behind.
    SignatureCheck bare;
    SignatureCheck full{.signer = "B", .signed_at = "14/03/2024 09:05", .reason = "Duyệt", .detail = "chi tiết",
                        .verified = true, .covers_whole = true, .trust = T::Trusted};
    EXPECT_EQ(signature_report_line(1, bare), "1. ✕ Không hợp lệ · không rõ người ký");
    EXPECT_EQ(signature_report_line(2, full), "2. ✓ Hợp lệ · B · 14/03/2024 09:05 · Duyệt (chi tiết)");
    std::vector<SignatureCheck> both{bare, full};
    EXPECT_EQ(signature_report(both), signature_report_line(1, bare) + "\n" + signature_report_line(2, full));
}

} // namespace
} // namespace orvi
