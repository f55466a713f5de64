/*
 * Checks the conversion of a PDF into one PNG per page, from the arithmetic of widths and file
 * names up to whole runs. The run tests build a PDF in a temporary folder, pass it to
 * job_pdf_to_png, then look at both the returned outcome and the folder left beside the PDF.
 * Refused files are checked the same way: the error text must fit and no image folder may appear.
 */
#include "docs/pdf_to_png.h"

#include "docs/image_fixtures.h"
#include "docs/images_to_pdf.h"
#include "docs/pdf_fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::FixtureOptions;
using testing::identify;
using testing::TempDir;
using testing::write_fixture_pdf;

using testing::entry_names;

// Points become pixels at 150 per inch, 72 points to the inch, and the fraction is cut off: 595 /
// 72 × 150 = 1239.58 gives 1239, not 1240. The last three cases hold the result inside an unsigned
// 32-bit number, since converting a negative, NaN or too large double directly is undefined.
TEST(PageRenderWidth, A4Gives1239PixelsAndOddValuesAreClamped) {
    EXPECT_EQ(page_render_width(595), 1239u);
    EXPECT_EQ(page_render_width(612), 1275u);
    EXPECT_EQ(page_render_width(842), 1754u);
    EXPECT_EQ(page_render_width(-10), 0u);
    EXPECT_EQ(page_render_width(std::nan("")), 0u);
    EXPECT_EQ(page_render_width(1e12), std::numeric_limits<std::uint32_t>::max());
}

// Padding follows the page count, not the page number, so that name order is page order: of 12
// pages, page 1 is 01 and sorts before 10.
TEST(PageImageFileName, PadsToTheDigitsOfThePageCount) {
    EXPECT_EQ(page_image_file_name("report", 1, 9), "report - trang 1.png");
    EXPECT_EQ(page_image_file_name("report", 1, 12), "report - trang 01.png");
    EXPECT_EQ(page_image_file_name("report", 7, 100), "report - trang 007.png");
    EXPECT_EQ(page_image_file_name("báo cáo", 100, 100), "báo cáo - trang 100.png");
}

TEST(PdfToPng, EveryPageBecomesANumberedPngInANewFolder) {
    TempDir dir;
    // Counts of 9, 12 and 100 need one, two and three digits, so each padding width goes through a
    // whole run.
    struct Case {
        int pages;
        const char* first;
        const char* last;
    } cases[] = {{9, "doc9 - trang 1.png", "doc9 - trang 9.png"},
                 {12, "doc12 - trang 01.png", "doc12 - trang 12.png"},
                 {100, "doc100 - trang 001.png", "doc100 - trang 100.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        FixtureOptions options;
        options.pages = c.pages;
        fs::path pdf = write_fixture_pdf(dir / fmt::format("doc{}.pdf", c.pages), options);
        auto outcome = job_pdf_to_png(pdf);
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->output, dir / fmt::format("doc{} (ảnh)", c.pages));
        EXPECT_EQ(outcome->message, fmt::format("{} ảnh PNG (~150 DPI)", c.pages));
        std::vector<std::string> names = entry_names(outcome->output);
        ASSERT_EQ(names.size(), static_cast<std::size_t>(c.pages));
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        // Letter pages: 612 points wide at 150 pixels per inch.
        EXPECT_EQ(identify(outcome->output / c.last, "%m %w %h"), "PNG 1275 1650");
    }
}

TEST(PdfToPng, RendersA4At1239PixelsAndATurnedPageTurned) {
    TempDir dir;
    // Red on the left and blue on the right, so that the pixel checks below notice a mirrored or
    // half-turned page.
    testing::write_image(dir / "report.png", 300, 200, 3, [](int x, int, std::uint8_t* p) {
        p[0] = x < 150 ? 250 : 10, p[1] = 10, p[2] = x < 150 ? 10 : 250;
    });
    auto made = job_images_to_pdf({dir / "report.png", dir / "report.png"});
    ASSERT_TRUE(made) << made.error();
    // Only page 2 is turned. qpdf refuses to write onto its own input, so this step needs the
    // two-image PDF to have a name other than report.pdf.
    ASSERT_EQ(testing::run({"qpdf", "--rotate=+90:2", made->output.string(), (dir / "report.pdf").string()})
                  .exit_code,
              0);
    fs::path portrait = dir / "portrait.pdf";
    testing::write_image(dir / "portrait.png", 200, 300, 3,
                         [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 40; });
    ASSERT_TRUE(job_images_to_pdf({dir / "portrait.png"}));

    auto outcome = job_pdf_to_png(dir / "portrait.pdf");
    ASSERT_TRUE(outcome) << outcome.error();
    // The height is 1753 although page_render_width(842) is 1754; it agrees with scaling from the
    // cut width, 1239 × 842 / 595 = 1753.4.
    EXPECT_EQ(identify(outcome->output / "portrait - trang 1.png", "%m %w %h"), "PNG 1239 1753");

    auto turned = job_pdf_to_png(dir / "report.pdf");
    ASSERT_TRUE(turned) << turned.error();
    // Page 1 is A4 landscape; page 2 is the same page turned a quarter, so shown portrait.
    EXPECT_EQ(identify(turned->output / "report - trang 1.png", "%w %h"), "1754 1239");
    EXPECT_EQ(identify(turned->output / "report - trang 2.png", "%w %h"), "1239 1753");
    EXPECT_EQ(identify(turned->output / "report - trang 1.png", "%[channels]"), "srgb");
    testing::Pixels page = testing::read_pixels(turned->output / "report - trang 1.png");

    // The halves of the 1754 pixel wide page meet at 877, so 400 and 1350 lie well inside them,
    // and 620 is the middle row of 1239.
    EXPECT_GT(page.at(400, 620)[0], 200) << "red on the left half";
    EXPECT_GT(page.at(1350, 620)[2], 200) << "blue on the right half";

    // A second run gets a folder of its own.
    auto again = job_pdf_to_png(dir / "report.pdf");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->output, dir / "report (ảnh) (1)");
    EXPECT_EQ(entry_names(again->output).size(), 2u);
}

TEST(PdfToPng, RefusesEncryptedAndDamagedFiles) {
    TempDir dir;
    fs::path plain = write_fixture_pdf(dir / "plain.pdf", {});
    fs::path locked = testing::encrypt_fixture(plain, dir / "locked.pdf");
    EXPECT_EQ(job_pdf_to_png(locked).error(), "PDF có mật khẩu, chưa hỗ trợ");
    EXPECT_FALSE(fs::exists(dir / "locked (ảnh)"));

    // A PDF header with no objects, cross-reference table or trailer behind it.
    testing::write_file(dir / "junk.pdf", "%PDF-1.7\nnothing else here\n");
    auto junk = job_pdf_to_png(dir / "junk.pdf");
    ASSERT_FALSE(junk);
    EXPECT_TRUE(junk.error().starts_with("Không đọc được")) << junk.error();
    EXPECT_FALSE(fs::exists(dir / "junk (ảnh)"));
    EXPECT_EQ(job_pdf_to_png(dir / "gone.pdf").error(),
              (dir / "gone.pdf").string() + ": No such file or directory");
}

// A document without a page poppler can reach gives no image: the row fails with poppler's reason
// and no empty folder is left beside the PDF.
TEST(PdfToPng, ADocumentWithoutReadablePagesFailsAndLeavesNoFolder) {
    TempDir dir;
    const std::string content = "<< /Length 17 >>\nstream\n0 0 m 100 100 l S\nendstream";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";
    // The first file has an empty page tree; the second has one page but claims two billion. The
    // references count on raw_pdf numbering its objects from 1 in list order, so the page is 3 and
    // its content 4.
    const struct {
        const char* name;
        std::string pdf;
        const char* reason;
    } cases[] = {
        {"none.pdf",
         orvi::raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
         "page count"},
        {"refused.pdf",
         orvi::raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>", page, content}),
         "2000000000"},
    };
    for (const auto& c : cases) {
        testing::write_file(dir / c.name, c.pdf);
        auto outcome = job_pdf_to_png(dir / c.name);
        // The message is read only if the assertion fails, which is when outcome does hold a
        // value.
        ASSERT_FALSE(outcome) << c.name << ": " << outcome->message;
        std::string prefix = "Không đọc được " + (dir / c.name).string() + ": ";
        EXPECT_TRUE(outcome.error().starts_with(prefix)) << outcome.error();
        EXPECT_NE(outcome.error().find(c.reason), std::string::npos) << outcome.error();
    }
    // An exact listing: just the two inputs remain, so neither run left a folder.
    EXPECT_EQ(entry_names(dir.path()), (std::vector<std::string>{"none.pdf", "refused.pdf"}));
}

} // namespace
} // namespace orvi
