// The viewer's documents open whatever the file is called, in both builds (poppler takes a narrow
// name: bytes on Linux, UTF-8 on Windows).

#include "pdfview/pdf_document_open.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>

#include <fstream>
#include <string>
#include <vector>

using namespace orvi;
using orvi::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A PDF of `pages` empty A4 pages with a correct cross-reference table.
std::string small_pdf(int pages) {
    // Index i holds object i + 1: the catalog is 1, the page tree 2 and the pages start at 3. The
    // numbers in kids and in each /Parent depend on this order.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Recorded before the object is appended, so it points at its first byte. The first one is
        // 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    // The count is one more than the number of objects because the table also lists object 0, the
    // head of the free list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        // Pads the offset to ten digits, so 9 becomes 0000000009, and ends in a space and a line
        // break to make the 20 bytes an entry must have.
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void write_file(const fs::path& path, const std::string& bytes) {
    // Binary mode matters on Windows, where text mode would write each line break as two bytes and
    // shift the offsets in the table. The stream closes on return, so the file is complete before
    // it is opened for reading.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

TEST(PdfDocumentOpen, OpensDocumentsWhateverTheirNames) {
    TempDir dir;
    const fs::path names[] = {
        dir.path() / "plain.pdf",
        dir.path() / fs::path(u8"Tài liệu họp ✓.pdf"),
        dir.path() / fs::path(u8"Thư mục Ảnh") / fs::path(u8"báo cáo quý 3.pdf"),
    };
    // Each file gets a different number of pages, 1, 2 and 3, so a document loaded from the wrong
    // path would be noticed.
    int pages = 1;
    for (const fs::path& path : names) {
        SCOPED_TRACE(path.u8string().size());
        // Needed for the last path, which lies in a folder with an accented name; for the others
        // the folder already exists and nothing happens.
        fs::create_directories(path.parent_path());
        write_file(path, small_pdf(pages));
        auto doc = load_pdf_document(path);
        // An assertion that ends the test, because the checks after it dereference the pointer.
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(doc->is_locked());
        EXPECT_EQ(doc->pages(), pages);
        ++pages;
    }
}

// Unreadable content and a missing file are each tried with a plain and an accented name, so a
// failure can be told apart from a problem with the name. A null result is the only signal
// expected, without an exception.
TEST(PdfDocumentOpen, NothingForWhatPopplerCannotRead) {
    TempDir dir;
    write_file(dir.path() / fs::path(u8"không phải PDF.pdf"), "plain text, not a document");
    write_file(dir.path() / "not a pdf.pdf", "plain text, not a document");
    EXPECT_EQ(load_pdf_document(dir.path() / fs::path(u8"không phải PDF.pdf")), nullptr);
    EXPECT_EQ(load_pdf_document(dir.path() / "not a pdf.pdf"), nullptr);
    EXPECT_EQ(load_pdf_document(dir.path() / fs::path(u8"không có.pdf")), nullptr);
    EXPECT_EQ(load_pdf_document(dir.path() / "missing.pdf"), nullptr);
    // A folder exists and can carry a .pdf name, so a check for existence alone would let it
    // through.
    fs::create_directory(dir.path() / fs::path(u8"thư mục.pdf"));
    EXPECT_EQ(load_pdf_document(dir.path() / fs::path(u8"thư mục.pdf")), nullptr);
}
