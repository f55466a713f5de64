/*
 * Checks the conversion of a PDF's text into a Word file, from single characters through the XML
 * body to finished documents. The lower tests compare exact strings from xml_escape_char and
 * word_body; the upper ones run job_pdf_to_word on fixture PDFs in a temporary folder. The
 * finished file is opened with Python's zip and XML readers, so that its validity is not judged by
 * the code that wrote it.
 */
#include "docs/word_document.h"

#include "base/text.h"
#include "docs/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_fixture_pdf;

TEST(XmlEscapeChar, EscapesTheFourMarkupCharacters) {
    struct Case {
        char32_t c;
        std::string text;
    };
    // The apostrophe stays as it is, and characters beyond ASCII come out as UTF-8, not as numeric
    // references. The cast prints the code point as a number, because C++20 streams do not accept
    // char32_t.
    for (const Case& c : {Case{U'"', "&quot;"}, Case{U'&', "&amp;"}, Case{U'<', "&lt;"}, Case{U'>', "&gt;"},
                          Case{U'\'', "'"}, Case{U'a', "a"}, Case{U'ế', "ế"}, Case{U'\U0001F600', "\U0001F600"}})
        EXPECT_EQ(xml_escape_char(c.c), c.text) << static_cast<std::uint32_t>(c.c);
}

TEST(WordBody, ParagraphsPageBreaksAndControlCharacters) {
    // Each string is a page. Page 1 shows that an empty line and one of spaces both become an
    // empty paragraph, and that trailing spaces go. Page 2 keeps its tab but loses the control
    // characters, which XML 1.0 forbids or discourages. Page 3 holds just a control character: it
    // is not treated as blank and keeps a run with empty text. Breaks stand between pages, so
    // three pages have two.
    std::string body = word_body({"x < y & z\n\n   \nline two  ", "tab\there\x01\x7f end", "\x02"});
    std::string text_p = R"(<w:p><w:r><w:t xml:space="preserve">)";
    std::string end_p = "</w:t></w:r></w:p>";
    std::string page_break = R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
    std::string expected = text_p + "x &lt; y &amp; z" + end_p + "<w:p/><w:p/>" + text_p + "line two" + end_p +
                           page_break + text_p + "tab\there end" + end_p + page_break + text_p + end_p;
    EXPECT_EQ(body, expected);
    // C1 controls go too.
    EXPECT_EQ(word_body({"a\u0085b"}), text_p + "ab" + end_p);
}

class PdfToWord : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(PdfToWord, TwoPagesReadBackByAZipAndXmlReader) {
    auto source = write_fixture_pdf(dir / "Hai trang.pdf", {.pages = 2, .page_text = "Dong {} x < y & z"});
    auto result = job_pdf_to_word(source);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output, dir / "Hai trang.docx");
    EXPECT_EQ(result->message, fmt::format("2 trang · {} · giữ chữ, không giữ bố cục phức tạp",
                                           format_size(fs::file_size(result->output))));

    // A failed assert in the script ends Python with a nonzero exit code and puts the traceback on
    // stderr, which the check below prints. Paragraphs and breaks are printed in document order,
    // so the output can be searched for sequence too.
    auto py = testing::run({"python3", "-c", R"(
import sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
assert z.namelist() == ['[Content_Types].xml', '_rels/.rels', 'word/document.xml'], z.namelist()
ET.fromstring(z.read('[Content_Types].xml'))
ET.fromstring(z.read('_rels/.rels'))
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
root = ET.fromstring(z.read('word/document.xml'))
body = root.find(W + 'body')
for p in body.findall(W + 'p'):
    br = p.find('.//' + W + 'br')
    if br is not None:
        print('BREAK', br.get(W + 'type'))
        continue
    print('P', ''.join(t.text or '' for t in p.iter(W + 't')))
size = body.find(W + 'sectPr').find(W + 'pgSz')
print('SIZE', size.get(W + 'w'), size.get(W + 'h'))
)",
                             result->output.string()});
    ASSERT_EQ(py.exit_code, 0) << py.err;
    EXPECT_NE(py.out.find("P Dong 1 x < y & z\n"), std::string::npos) << py.out;
    EXPECT_NE(py.out.find("BREAK page\n"), std::string::npos) << py.out;
    EXPECT_NE(py.out.find("P Dong 2 x < y & z\n"), std::string::npos) << py.out;
    EXPECT_LT(py.out.find("Dong 1"), py.out.find("BREAK"));
    EXPECT_LT(py.out.find("BREAK"), py.out.find("Dong 2"));
    // Word measures in twentieths of a point: A4 is 595.3 × 20 = 11906 wide and 841.9 × 20 = 16838
    // high.
    EXPECT_NE(py.out.find("SIZE 11906 16838"), std::string::npos) << py.out;

    // A second conversion gets the next free name.
    auto again = job_pdf_to_word(source);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->output, dir / "Hai trang (1).docx");
}

TEST_F(PdfToWord, RefusesPagesWithoutTextAndLockedFiles) {
    auto scanned = write_fixture_pdf(dir / "scan.pdf", {.pages = 2, .no_text = true});
    auto result = job_pdf_to_word(scanned);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "PDF này không có lớp chữ (có thể là ảnh quét), chưa chuyển được sang Word");
    // A refused PDF must not leave a .docx behind, complete or partial.
    EXPECT_FALSE(fs::exists(dir / "scan.docx"));

    auto locked = testing::encrypt_fixture(write_fixture_pdf(dir / "p.pdf", {.pages = 1}), dir / "locked.pdf");
    EXPECT_EQ(job_pdf_to_word(locked).error(), "PDF có mật khẩu, chưa hỗ trợ");
    testing::write_file(dir / "fake.pdf", "not a pdf");
    EXPECT_TRUE(job_pdf_to_word(dir / "fake.pdf").error().starts_with("Không đọc được "));
    EXPECT_FALSE(fs::exists(dir / "locked.docx"));
    EXPECT_FALSE(fs::exists(dir / "fake.docx"));
}

} // namespace
} // namespace orvi
