// Merging against the real LibreOffice, with documents as other tools write them: a Word file that
// ends with a table, workbooks whose sheets share names, Excel's default style.

#include "docs/office_jobs.h"

#include "docs/office_fixtures.h"
#include "docs/office_job_fixture.h"
#include "docs/pdf_fixtures.h"
#include "docs/zip_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::OfficeJobs;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// A minimal .docx as python-docx and Word write them: the body's last element may be a table.
void write_docx(const fs::path& path, const std::string& body) {
    const std::string types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
    const std::string rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
    const std::string document =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
        body +
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)";
    std::vector<ZipEntry> entries{{"[Content_Types].xml", bytes_of(types)},
                                  {"_rels/.rels", bytes_of(rels)},
                                  {"word/document.xml", bytes_of(document)}};
    auto zip = build_zip(entries);
    testing::write_file(path, std::string(zip.begin(), zip.end()));
}

std::string paragraph(const std::string& text) {
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string table(const std::string& cell) {
    return R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr>)" +
           paragraph(cell) + "</w:tc></w:tr></w:tbl>";
}

// The PDF of a document by LibreOffice's own command line.
fs::path render_pdf(const fs::path& document, const fs::path& into) {
    auto done = testing::run({"soffice", "-env:UserInstallation=file://" + (into / "profile").string(),
                              "--headless", "--convert-to", "pdf", "--outdir", into.string(), document.string()},
                             {}, std::chrono::seconds(180));
    fs::path pdf = into / document.stem();
    pdf += ".pdf";
    EXPECT_TRUE(fs::exists(pdf)) << done.err;
    return pdf;
}

// The first word of a page and the top of its box, by pdftotext.
std::pair<std::string, double> first_word(const fs::path& pdf, int page) {
    auto done = testing::run({"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page),
                              pdf.string(), "-"});
    std::smatch m;
    static const std::regex word(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    if (!std::regex_search(done.out, m, word))
        return {"", -1};
    return {m[2].str(), std::stod(m[1].str())};
}

TEST_F(OfficeJobs, MergeWordAppendsEachFileAtTheTopOfANewPageWhateverThePreviousEndsWith) {
    // A file that ends with a table, one of paragraphs, and the first again.
    fs::path tabled = dir / "T2_plain.docx", plain = dir / "P.docx";
    write_docx(tabled, paragraph("Trước bảng") + table("Ô bảng"));
    write_docx(plain, paragraph("Beta một") + paragraph("Beta hai"));
    auto merged = job_merge_word({tabled, plain, tabled});
    ASSERT_TRUE(merged) << merged.error();

    testing::TempDir render;
    fs::path pdf = render_pdf(merged->output, render.path());
    ASSERT_EQ(testing::pdfinfo_pages(pdf), 3);
    EXPECT_NE(testing::pdf_page_text(pdf, 1).find("Ô bảng"), std::string::npos);
    // Each appended file starts where it starts when converted alone: no empty line above it.
    auto alone_tabled = first_word(render_pdf(tabled, render.path()), 1);
    auto alone_plain = first_word(render_pdf(plain, render.path()), 1);
    auto second = first_word(pdf, 2), third = first_word(pdf, 3);
    EXPECT_EQ(second.first, "Beta");
    EXPECT_NEAR(second.second, alone_plain.second, 0.5);
    EXPECT_EQ(third.first, "Trước");
    EXPECT_NEAR(third.second, alone_tabled.second, 0.5);
    EXPECT_NE(testing::pdf_page_text(pdf, 3).find("Ô bảng"), std::string::npos);
}

TEST_F(OfficeJobs, MergeExcelNamesSheetsAsExcelDoesAndKeepsTheDefaultStyleAndWidths) {
    // Workbooks as openpyxl writes them (Calibri 11 by default), two sheets each with one name
    // of the full 31 characters; the second's sheets are named like the first's.
    auto made = testing::run(
        {"/usr/bin/python3", "-c",
         "import sys, openpyxl\n"
         "for path, text, column in ((sys.argv[1], 'một', 'A'), (sys.argv[2], 'hai', 'B')):\n"
         "    wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Dữ liệu'; ws['A1'] = text\n"
         "    ws.column_dimensions[column].width = 30\n"
         "    wb.create_sheet('Báo cáo doanh thu tháng 12 2024')['A1'] = text\n"
         "    wb.save(path)\n",
         (dir / "E1.xlsx").string(), (dir / "E2.xlsx").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    auto merged = job_merge_excel({dir / "E1.xlsx", dir / "E2.xlsx", dir / "E2.xlsx"});
    ASSERT_TRUE(merged) << merged.error();

    auto read = testing::run(
        {"/usr/bin/python3", "-c",
         "import sys, openpyxl\n"
         "wb = openpyxl.load_workbook(sys.argv[1])\n"
         "for ws in wb.worksheets:\n"
         "    widths = ','.join('%s=%g' % (k, v.width) for k, v in sorted(ws.column_dimensions.items()) if v.width)\n"
         "    print('%s|%s|%s %g|%s' % (ws.title, ws['A1'].value, ws['A1'].font.name, ws['A1'].font.sz, widths))\n",
         merged->output.string()});
    EXPECT_EQ(read.out, "Dữ liệu|một|Calibri 11|A=30\n"
                        "Báo cáo doanh thu tháng 12 2024|một|Calibri 11|\n"
                        "Dữ liệu (2)|hai|Calibri 11|B=30\n"
                        "Báo cáo doanh thu tháng 12  (2)|hai|Calibri 11|\n"
                        "Dữ liệu (3)|hai|Calibri 11|B=30\n"
                        "Báo cáo doanh thu tháng 12  (3)|hai|Calibri 11|\n")
        << read.err;
}

} // namespace
} // namespace orvi
