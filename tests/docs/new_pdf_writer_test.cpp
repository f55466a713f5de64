/*
 * Checks how the PDF writer prints numbers and how it frames a whole file. The framing test adds
 * objects out of numeric order, consumes the writer into one string, compares fragments of it,
 * then has QPDF parse the same bytes from memory and from a file on disk.
 */
#include "docs/new_pdf_writer.h"

#include "docs/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

namespace orvi {
namespace {

// PDF syntax has no exponent form, so 1e-5 must be spelled out as 0.00001. Negative zero loses its
// sign.
TEST(PdfNumber, IntegralWithoutFractionOthersShortestWithoutExponent) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},   {595.0f, "595"},         {-24.0f, "-24"},    {147.5f, "147.5"},
        {0.1f, "0.1"}, {793.3333f, "793.3333"}, {1e-5f, "0.00001"}, {-0.0f, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(new_pdf_number(c.value), c.text) << c.value;
    // Read back, a written value is the same float.
    for (float value : {547.0f * 0.999f, 1.0f / 3.0f, 3.0517578e-05f})
        EXPECT_EQ(std::stof(new_pdf_number(value)), value) << new_pdf_number(value);
}

TEST(NewPdfWriter, FramesObjectsWithHeaderTableAndTrailer) {
    NewPdfWriter writer;
    // Object 3 is written before 1 and 2, so the table has to be ordered by number and not by
    // position in the file.
    writer.add_stream(3, " /Type /XObject", "abc");
    writer.add_object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    writer.add_object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    std::string pdf = std::move(writer).finish(1);

    EXPECT_EQ(pdf.substr(0, 16), std::string("%PDF-1.7\n%\x80\x80\x80\x80\n\n", 16));
    EXPECT_NE(pdf.find("3 0 obj\n<< /Length 3 /Type /XObject >>\nstream\nabc\nendstream\nendobj\n"),
              std::string::npos);
    // Size is the highest object number plus one, 3 + 1 = 4, as entry 0 counts too; Root comes
    // from the argument to finish.
    EXPECT_NE(pdf.find("trailer\n<< /Size 4 /Root 1 0 R >>"), std::string::npos);
    EXPECT_EQ(pdf.find("/Info"), std::string::npos);
    EXPECT_EQ(pdf.find("/ID"), std::string::npos);
    EXPECT_TRUE(pdf.ends_with("%%EOF\n"));

    // Every offset in the table points at its object, as a strict reader checks.
    QPDF reader;
    // With recovery on, QPDF would rebuild a bad table by scanning the file and hide a wrong
    // offset.
    reader.setAttemptRecovery(false);
    reader.processMemoryFile("written", pdf.data(), pdf.size());
    EXPECT_EQ(reader.getObjectByID(3, 0).getDict().getKey("/Length").getIntValue(), 3);
    EXPECT_EQ(reader.getRoot().getKey("/Type").getName(), "/Catalog");
    EXPECT_EQ(reader.numWarnings(), 0u);

    testing::TempDir dir;
    testing::write_file(dir / "w.pdf", pdf);
    EXPECT_TRUE(testing::qpdf_check_ok(dir / "w.pdf"));
}

} // namespace
} // namespace orvi
