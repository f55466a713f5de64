/*
 * Runs job_check_signatures over PDFs made and signed inside the tests and compares the report
 * text. A PDF gets its signature field first, is signed by sign_last_field, and may then be
 * damaged or extended; the order matters, because what happens after signing is what the check has
 * to notice. A report line opens with ✓ for a signature that holds and has a trusted signer, ! for
 * intact content whose signer is not confirmed, and ✕ for a signature that fails or leaves bytes
 * uncovered. The last test holds these verdicts against those of pdfsig.
 */
#include "docs/signature_job.h"

#include "docs/doc_tool.h"
#include "pdfsig/signed_pdf.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace orvi::testing;

// The signers' root is the only trusted one while a test runs.
class SignatureJob : public ::testing::Test {
protected:
    // OpenSSL reads these two variables to find its default certificates. The directory is pointed
    // at an empty folder as well, because otherwise the machine's own certificates could still be
    // found there and the results would depend on the machine.
    void SetUp() override {
        env.set("SSL_CERT_FILE", test_pki().ca_cert.string());
        env.set("SSL_CERT_DIR", (dir / "no-certs").string());
        fs::create_directories(dir / "no-certs");
    }

    fs::path save(const std::string& name, const std::string& bytes) {
        fs::path path = dir / name;
        write_file(path, bytes);
        return path;
    }

    // The job's report for a PDF with these bytes.
    std::string report(const std::string& bytes) {
        // Each call writes the same doc.pdf, so the file on disk is the one from the latest call;
        // the pdfsig test relies on that.
        fs::path path = save("doc.pdf", bytes);
        JobOutcome outcome = job_check_signatures(path);
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. The empty
        // string returned below then fails the caller's comparison too, and outcome is not
        // dereferenced without a value.
        EXPECT_TRUE(outcome) << outcome.error();
        if (!outcome)
            return {};
        EXPECT_EQ(outcome->output, path) << "the row's output is the PDF itself";
        return outcome->message;
    }

    // Members are destroyed in reverse order, so env goes before the folder that its SSL_CERT_DIR
    // value points into.
    TempDir dir;
    ScopedEnv env;
};

// The Linux words: the chain is checked against the system's store, not a Windows one.
const std::string untrusted = "chứng thư không thuộc nhà cung cấp được tin cậy (tự ký?)";
// The same words cover a failed digest and a broken signature, so the cases that use them do not
// tell the two apart.
const std::string tampered = "nội dung đã bị sửa sau khi ký, hoặc chữ ký hỏng";

TEST_F(SignatureJob, IntactSignaturesByTheirSigners) {
    const TestPki& pki = test_pki();
    SignatureFields fields{.reason = "<FEFF0050006800EA00200064007500791EC70074>"}; // "Phê duyệt"
    std::string signed_pdf = sign_last_field(pdf_with_signature_field(fields), pki.issued);

    // The signer's name comes from the certificate here, and the date from the field's /M entry: a
    // full date is shown as day/month/year and time, the incomplete D:2024 is shown as it stands,
    // and an empty one drops out of the line together with its separator. An expired certificate
    // lowers the verdict to ! even though the signing date may lie within its validity, as the
    // reason text says.
    struct Case {
        const char* what;
        std::string pdf;
        std::string line;
    } cases[] = {
        {"issued, signed attributes", signed_pdf, "1. ✓ Hợp lệ · Nguyễn Văn A · 14/03/2024 09:05 · Phê duyệt"},
        {"issued, no signed attributes",
         sign_last_field(pdf_with_signature_field({}), pki.issued, {.attributes = SignedAttributes::No}),
         "1. ✓ Hợp lệ · Nguyễn Văn A · 14/03/2024 09:05"},
        {"page changed after signing", append_page_update(signed_pdf),
         "1. ✓ Hợp lệ (có nội dung thêm sau khi ký) · Nguyễn Văn A · 14/03/2024 09:05 · Phê duyệt"},
        {"self-signed", sign_last_field(pdf_with_signature_field({.m = "(D:2024)"}), pki.self_signed),
         "1. ! Nội dung nguyên vẹn, chưa xác thực người ký · Tự Ký · D:2024 (" + untrusted + ")"},
        {"self-signed, page changed after",
         append_page_update(sign_last_field(pdf_with_signature_field({.m = ""}), pki.self_signed)),
         "1. ! Nguyên vẹn đến lúc ký, có nội dung thêm sau · Tự Ký (" + untrusted + ")"},
        {"expired", sign_last_field(pdf_with_signature_field({}), pki.expired),
         "1. ! Nội dung nguyên vẹn, chưa xác thực người ký · Hết Hạn · 14/03/2024 09:05 "
         "(chứng thư hiện đã hết hạn (có thể còn hạn lúc ký))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report(c.pdf), c.line) << c.what;
}

TEST_F(SignatureJob, BrokenSignaturesNeverVerify) {
    const TestPki& pki = test_pki();
    std::string intact = sign_last_field(pdf_with_signature_field({}), pki.issued);
    std::string changed = intact;
    // "100 100 l" becomes "700 100 l". The length stays the same, so the /ByteRange offsets still
    // point at the right places and only the signed content differs.
    changed[changed.find("100 100 l")] = '7'; // inside the first signed range
    std::string tail_changed = intact;
    // The third byte from the end falls inside the marker with or without a final newline.
    tail_changed[tail_changed.size() - 3] = 'X'; // inside the second, in "%%EOF"

    // Signed ranges as a signer writes them, around a /Contents that holds no signature.
    std::string garbage = intact;
    // "/Contents <" is 11 characters long, so the replacement starts at the first hex digit. The
    // angle bracket also keeps the search off the page's own /Contents, which is a reference. The
    // string lies outside the signed ranges, so the document bytes still match and only the
    // signature is ruined.
    garbage.replace(garbage.find("/Contents <") + 11, 8, "DEADBEEF");
    std::string other_content = sign_last_field(pdf_with_signature_field({}), pki.issued,
                                                {.other_content = "bytes that are not the document"});
    // Without a certificate there is no key to check with and no subject to name, so the line has
    // to take the signer from the dictionary's /Name.
    std::string no_certificate = sign_last_field(
        pdf_with_signature_field({.name = "<FEFF004E006701B01EDD0069>"}), pki.issued,
        {.certificate = CarryCertificate::No});

    // When verification fails, the name shown is the dictionary's /Name, not the certificate's.
    // The /ByteRange cases break one rule each: numbers come in pairs of offset and length; 20 +
    // 999999 must not pass the end of the file; and twice 9223372036854775807, the greatest signed
    // 64-bit value, must be refused without the sum wrapping round to something that looks small.
    struct Case {
        const char* what;
        std::string pdf;
        std::string line;
    } cases[] = {
        {"a byte changed in the first range", changed, "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (" + tampered + ")"},
        {"a byte changed in the second range", tail_changed, "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (" + tampered + ")"},
        {"contents that are not DER", garbage, "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (" + tampered + ")"},
        {"signed attributes over other content", other_content,
         "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (" + tampered + ")"},
        {"no certificate carried: the UTF-16 /Name is the signer", no_certificate,
         "1. ✕ Không hợp lệ · Người · 14/03/2024 09:05 (" + tampered + ")"},
        {"three numbers", pdf_with_signature_field({.byte_range = "[0 10 20]"}),
         "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (ByteRange không hợp lệ)"},
        {"past the end of the file", pdf_with_signature_field({.byte_range = "[0 10 20 999999]"}),
         "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (ByteRange không hợp lệ)"},
        {"numbers that would overflow",
         pdf_with_signature_field({.byte_range = "[9223372036854775807 9223372036854775807 0 1]"}),
         "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (ByteRange không hợp lệ)"},
        {"an old kind", pdf_with_signature_field({.sub_filter = "/adbe.pkcs7.sha1"}),
         "1. ✕ Không hợp lệ · Ten Trong PDF · 14/03/2024 09:05 (Kiểu chữ ký cũ adbe.pkcs7.sha1 chưa hỗ trợ kiểm tra)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report(c.pdf), c.line) << c.what;
}

// A sound signature leaves out of its ranges exactly its own /Contents string: bytes left out
// besides were never signed, and may have been changed since.
TEST_F(SignatureJob, BytesLeftOutOfTheRangesAreNeverValid) {
    const TestPki& pki = test_pki();
    const std::string page_text = "0 0 m 100 100 l S";
    // The second signed range still starts after /Contents, but the first one stops at the page
    // text, so the gap holds the page as well as the signature.
    std::string wide =
        sign_last_field(pdf_with_signature_field({}), pki.issued, {.unsigned_from = page_text});
    std::size_t gap_start = wide.find(page_text);
    // One past the closing bracket, so the gap is half open; the report names its last byte, hence
    // the gap_end - 1 below.
    std::size_t gap_end = wide.find('>', wide.find("/Contents <")) + 1;
    std::string changed = wide;
    // Same length and wholly inside the gap, so the signature still holds over its ranges. The
    // report must therefore be the same line as for the unchanged file.
    changed.replace(changed.find("100 100 l"), 9, "150 150 l"); // the page, inside the gap
    std::string not_from_zero = sign_last_field(pdf_with_signature_field({}), pki.issued);
    // "/ByteRange [" is 12 characters, so this is the index of the 0 itself. Making it 1 leaves
    // byte 0 unsigned, which the report writes as a gap from 0 to 0.
    std::size_t range = not_from_zero.find("/ByteRange [0 ") + 12;
    not_from_zero[range] = '1';

    const std::string gap_line =
        fmt::format("1. ✕ Không hợp lệ · Nguyễn Văn A · 14/03/2024 09:05 (chữ ký không "
                    "phủ cả file: byte {} đến {} không được ký)",
                    gap_start, gap_end - 1);
    EXPECT_EQ(report(wide), gap_line);
    EXPECT_EQ(report(changed), gap_line);
    // Only the start and end are compared, because the edit also upsets the signed bytes and the
    // name shown in between is not what this case is about.
    std::string shifted = report(not_from_zero);
    EXPECT_TRUE(shifted.starts_with("1. ✕ Không hợp lệ · ")) << shifted;
    EXPECT_TRUE(shifted.ends_with("(chữ ký không phủ cả file: byte 0 đến 0 không được ký)")) << shifted;
}

// A signature dictionary that the object model cannot read is still a signature of the file.
TEST_F(SignatureJob, UnreadableSignatureDictionariesAreInvalidWithTheirReason) {
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit number can hold, and z is not
    // a hex digit. The parser's own reason has to reach the report.
    struct Case {
        const char* what;
        std::string pdf;
        std::string reason;
    } cases[] = {
        {"a ByteRange number of 2^64",
         pdf_with_signature_field({.byte_range = "[0 18446744073709551616 20 30]"}), "18446744073709551616"},
        {"bad hex in /Contents", pdf_with_signature_field({.contents = "<30zz00>"}),
         "invalid character (z) in hexstring"},
    };
    for (const Case& c : cases) {
        std::string line = report(c.pdf);
        EXPECT_TRUE(line.starts_with("1. ✕ Không hợp lệ · không rõ người ký (không đọc được chữ ký: "))
            << c.what << ": " << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.what << ": " << line;
        // A report has one line for each signature, so a line break within a reason would look
        // like another entry.
        EXPECT_EQ(line.find('\n'), std::string::npos) << c.what;
    }
}

TEST_F(SignatureJob, TwoSignaturesAreReportedInObjectOrder) {
    const TestPki& pki = test_pki();
    std::string first = sign_last_field(pdf_with_signature_field({.m = "(D:202401020304)"}), pki.issued);
    // The second field is appended only after the first is signed, since sign_last_field works on
    // the last one. The first signature thus sees added content and gets the longer ✓ wording,
    // while the second covers the whole file. Its empty name and date show that the signer can
    // come from the certificate alone.
    std::string both = sign_last_field(append_signature_update(first, {.name = "", .m = ""}), pki.self_signed);
    EXPECT_EQ(report(both), "1. ✓ Hợp lệ (có nội dung thêm sau khi ký) · Nguyễn Văn A · 02/01/2024 03:04\n"
                            "2. ! Nội dung nguyên vẹn, chưa xác thực người ký · Tự Ký (" + untrusted + ")");
}

// Having no signature is a successful outcome with its own message, not an error.
TEST_F(SignatureJob, FilesWithoutSignatures) {
    EXPECT_EQ(report(unsigned_pdf()), "PDF này không có chữ ký số");
    // A /ByteRange or /Contents held by reference is not a signature the check reads.
    std::string by_reference = pdf_with_signature_field({.byte_range = "4 0 R"});
    EXPECT_EQ(report(by_reference), "PDF này không có chữ ký số");
}

TEST_F(SignatureJob, UnreadableFilesFailTheRow) {
    fs::path not_pdf = save("nhầm.pdf", "this is not a PDF\n");
    auto outcome = job_check_signatures(not_pdf);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("Không đọc được PDF: ")) << outcome.error();
    // The name contains non-ASCII letters and must not be repeated inside the reason.
    EXPECT_EQ(outcome.error().find("nhầm.pdf"), std::string::npos) << "the reason without the file name";

    auto missing = job_check_signatures(dir / "missing.pdf");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
    // A folder in place of a file has to fail as well.
    EXPECT_FALSE(job_check_signatures(dir.path()));
}

TEST_F(SignatureJob, ToolThirteenRunsTheCheck) {
    fs::path path = save("a.pdf", unsigned_pdf());
    std::vector<fs::path> inputs{path};
    // Planning gives a label and a callable for the input; the check itself runs when job() is
    // called.
    auto jobs = plan_doc_jobs(13, inputs);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].label, "Chữ ký số · a.pdf");
    auto outcome = jobs[0].job();
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->message, "PDF này không có chữ ký số");
}

// poppler's pdfsig reads the same files the same way: intact, extended after signing, changed,
// signed over ranges that leave page content out.
TEST_F(SignatureJob, AgreesWithPopplersPdfsig) {
    if (!have_program("pdfsig"))
        GTEST_SKIP() << "pdfsig (poppler-utils) is not installed";
    const TestPki& pki = test_pki();
    std::string intact = sign_last_field(pdf_with_signature_field({}), pki.issued);
    std::string changed = intact;
    changed[changed.find("100 100 l")] = '7';
    // The flag valid is pdfsig's word on the signature over its ranges, and whole its word on
    // coverage. In the last case the two tools differ in form only: pdfsig calls the signature
    // valid but not total, while the report here turns the uncovered page into ✕.
    struct Case {
        std::string pdf;
        std::string ours;
        bool valid;
        bool whole;
    } cases[] = {
        {intact, "✓ Hợp lệ ·", true, true},
        {append_page_update(intact), "✓ Hợp lệ (có nội dung thêm sau khi ký)", true, false},
        {changed, "✕ Không hợp lệ", false, true},
        // The signature holds over its ranges, which leave the page out: pdfsig too says they do
        // not cover the document.
        {sign_last_field(pdf_with_signature_field({}), pki.issued, {.unsigned_from = "0 0 m 100 100 l S"}),
         "✕ Không hợp lệ", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_NE(report(c.pdf).find(c.ours), std::string::npos);
        // This reads the doc.pdf that report() has just written, so it must follow that call. HOME
        // is the test's folder, which keeps pdfsig away from certificate stores in the user's own
        // home.
        RunResult theirs = run({"pdfsig", (dir / "doc.pdf").string()}, {{"HOME", dir.path().string()}});
        EXPECT_EQ(theirs.out.find("Signature is Valid") != std::string::npos, c.valid) << theirs.out;
        // The capital T matters: for partial coverage pdfsig prints "Not total document signed",
        // which this search does not match.
        EXPECT_EQ(theirs.out.find("Total document signed") != std::string::npos, c.whole) << theirs.out;
    }
}

} // namespace
} // namespace orvi
