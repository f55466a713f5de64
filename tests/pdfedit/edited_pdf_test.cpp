/*
 * Checks save_edited_copy from the outside: a small PDF is built in a temporary directory, saved
 * with a page order and marks, and the copy is read back with QPDF, pdftotext, pdftoppm or
 * pdffonts. The page order decides which pages survive, their sequence and the turn added to them,
 * while marks are keyed by page number and placed in fractions of the page as displayed. make_pdf
 * produces the sources and Loaded reopens the results, while text_of and pixel judge what a reader
 * of the copy would find. The tests that extract text or render pages need the poppler tools on
 * the path.
 */
#include "pdfedit/edited_pdf.h"

#include "docs/pdf_fixtures.h"
#include "pdfedit/page_attrs.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace orvi::testing;

// The defaults give a 200 by 200 point page. A rotate of 0 or an empty crop_box leaves that key
// out of the page altogether, and this is what lets a page inherit the value from the tree.
struct PageSpec {
    int width = 200, height = 200;
    int rotate = 0;
    std::string crop_box{}; // e.g. "[10 20 300 400]"
};

// A PDF whose page k draws the word "Page{k}" in Helvetica, with an outline and page labels.
fs::path make_pdf(const fs::path& path, const std::vector<PageSpec>& specs, int tree_rotate = 0) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << /F1 << /Type /Font /Subtype /Type1 "
                                                         "/BaseFont /Helvetica >> >> >>");
    pages.replaceKey("/Resources", resources); // inherited by every page
    if (tree_rotate)
        pages.replaceKey("/Rotate", QPDFObjectHandle::newInteger(tree_rotate));
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (std::size_t k = 0; k < specs.size(); ++k) {
        const PageSpec& s = specs[k];
        QPDFObjectHandle page = QPDFObjectHandle::parse(
            fmt::format("<< /Type /Page /MediaBox [0 0 {} {}] >>", s.width, s.height));
        if (s.rotate)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(s.rotate));
        if (!s.crop_box.empty())
            page.replaceKey("/CropBox", QPDFObjectHandle::parse(s.crop_box));
        // The page tree is linked by hand in both directions: /Parent here, /Kids and /Count
        // below. Lookups of inherited values climb through /Parent, and /Count has to equal the
        // number of leaf pages.
        page.replaceKey("/Parent", pages);
        // k starts at 0 and the drawn word at 1, so "Page3" identifies the third source page
        // wherever it ends up in a copy.
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                         &pdf, fmt::format("BT /F1 10 Tf 5 5 Td (Page{}) Tj ET\n", k + 1)));
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    pages.replaceKey("/Kids", kids);
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(specs.size())));
    pdf.getRoot().replaceKey("/Outlines",
                             pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 0 >>")));
    pdf.getRoot().replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /r >>] >>"));
    QPDFWriter writer(pdf, path.c_str());
    // A fixed /ID instead of a generated one keeps the fixture the same from run to run.
    writer.setStaticID(true);
    writer.write();
    return path;
}

// The order that changes nothing: pages are numbered from 1, and the second value is the rotation
// to add. identity(2) gives {1, 0}, {2, 0}.
std::vector<PageOrderEntry> identity(std::uint32_t n) {
    std::vector<PageOrderEntry> order;
    for (std::uint32_t p = 1; p <= n; ++p)
        order.push_back({p, 0});
    return order;
}

// Keeps the QPDF alive for as long as the object handles taken from it are in use, so a Loaded
// must outlive the pages it returns. A file that QPDF cannot open throws from the constructor and
// fails the test.
struct Loaded {
    std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
    explicit Loaded(const fs::path& path) { pdf->processFile(path.c_str()); }
    std::vector<QPDFObjectHandle> pages() { return pdf->getAllPages(); }
    // Goes through the document's object table, not its page tree, so an object left behind by a
    // removed page is counted even when no page refers to it.
    std::size_t objects_where(const std::function<bool(QPDFObjectHandle&)>& test) {
        std::size_t n = 0;
        for (QPDFObjectHandle object : pdf->getAllObjects())
            n += test(object) ? 1 : 0;
        return n;
    }
};

std::string text_of(const fs::path& pdf) { return run({"pdftotext", "-layout", pdf.string(), "-"}).out; }

// The RGB of one pixel of page 1 rendered at 72 dpi (one pixel per point).
std::array<int, 3> pixel(const fs::path& pdf, int page, int x, int y) {
    TempDir dir;
    // With -singlefile pdftoppm adds no page number to the output name, which is why the image is
    // found as p.ppm whatever page was asked for.
    RunResult r = run({"pdftoppm", "-r", "72", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
                       pdf.string(), (dir / "p").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string ppm = read_file(dir / "p.ppm");
    // "P6\n{w} {h}\n255\n" then the pixels.
    std::size_t at = 0;
    int fields = 0, w = 0;
    // Four header fields end in one separator each: magic, width, height, maximum. For "P6\n200
    // 100\n255\n" the separators are at 2, 6, 10 and 14, so the loop stops with at = 15, the first
    // pixel byte. Searching on for separators after that would be wrong, since pixel bytes can
    // have the same values.
    while (fields < 4) {
        std::size_t end = ppm.find_first_of(" \n", at);
        if (fields == 1)
            w = std::stoi(ppm.substr(at, end - at));
        at = end + 1;
        ++fields;
    }
    // Rows run from the top, three bytes per pixel. On a page 200 wide, x = 100 and y = 50 give
    // (50 * 200 + 100) * 3 = 30300 bytes past the header.
    std::size_t i = at + (static_cast<std::size_t>(y) * w + x) * 3;
    // Going through unsigned char matters where char is signed: a full channel would otherwise
    // read as -1 instead of 255.
    return {static_cast<unsigned char>(ppm[i]), static_cast<unsigned char>(ppm[i + 1]),
            static_cast<unsigned char>(ppm[i + 2])};
}

class EditedPdf : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(EditedPdf, ReorderingOnlyAddsNothingAndDropsOutlinesAndLabels) {
    fs::path source = make_pdf(dir / "a.pdf", {{}, {}, {}});
    std::string before = read_file(source);
    // The order also selects: a page that it does not name is dropped, and the rest follow in the
    // sequence given here.
    std::vector<PageOrderEntry> order{{3, 0}, {1, 0}}; // page 2 removed
    auto saved = save_edited_copy(source, order, {});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, dir / "a (đã sửa).pdf");
    EXPECT_EQ(read_file(source), before) << "the source is only read";
    EXPECT_TRUE(qpdf_check_ok(*saved));

    std::string text = text_of(*saved);
    EXPECT_LT(text.find("Page3"), text.find("Page1"));
    EXPECT_EQ(text.find("Page2"), std::string::npos);
    Loaded copy(*saved);
    EXPECT_EQ(copy.pages().size(), 2u);
    // Outlines and labels go when pages are moved or removed. The rotation test below keeps every
    // page in its place, and there both survive.
    EXPECT_FALSE(copy.pdf->getRoot().hasKey("/Outlines"));
    EXPECT_FALSE(copy.pdf->getRoot().hasKey("/PageLabels"));
    // The two streams are the contents of pages 3 and 1. A third would mean that the removed
    // page's content was carried along, or that a mark stream was added without any marks.
    EXPECT_EQ(copy.objects_where([](QPDFObjectHandle& o) { return o.isStream(); }), 2u) << "one content each";
    EXPECT_EQ(copy.objects_where([](QPDFObjectHandle& o) {
                  return o.isDictionary() && o.getKey("/Type").isNameAndEquals("/ExtGState");
              }),
              0u);
    for (QPDFObjectHandle& page : copy.pages())
        EXPECT_TRUE(page.getKey("/Resources").isDictionary()) << "resources no longer inherited";
}

TEST_F(EditedPdf, AddedRotationsKeepOutlinesAndAddToTheOldRotation) {
    fs::path source = make_pdf(dir / "r.pdf", {{.rotate = 90}, {.rotate = 450}, {.rotate = -90}, {}}, 0);
    // The added turn is summed with the page's own and brought into 0 to 359: 90 + 270 = 360 gives
    // 0, 450 + 0 gives 90, -90 + 90 gives 0, and a page without /Rotate gets 180.
    std::vector<PageOrderEntry> order{{1, 270}, {2, 0}, {3, 90}, {4, 180}};
    auto saved = save_edited_copy(source, order, {});
    ASSERT_TRUE(saved) << saved.error();
    Loaded copy(*saved);
    std::vector<long long> rotations;
    for (QPDFObjectHandle& page : copy.pages())
        rotations.push_back(page.getKey("/Rotate").getIntValue());
    EXPECT_EQ(rotations, (std::vector<long long>{0, 90, 0, 180}));
    EXPECT_TRUE(copy.pdf->getRoot().hasKey("/Outlines"));
    EXPECT_TRUE(copy.pdf->getRoot().hasKey("/PageLabels"));
}

TEST_F(EditedPdf, InheritedRotationAndBoxes) {
    fs::path source = make_pdf(dir / "b.pdf",
                               {{.width = 400, .height = 500, .crop_box = "[10 20 300 400]"},
                                {.width = 612, .height = 792, .crop_box = "[612 792 0 0]"},
                                {.crop_box = "(not a box)"}},
                               /*tree_rotate=*/450);
    QPDF pdf;
    pdf.processFile(source.c_str());
    auto pages = pdf.getAllPages();
    // None of the three specs sets rotate, so the value comes from the parent: 450 - 360 = 90.
    EXPECT_EQ(page_rotation(pdf, pages[0].getObjGen()), 90) << "inherited from the tree";
    EXPECT_EQ(page_box(pdf, pages[0].getObjGen()), (PdfBox{10, 20, 300, 400}));
    // The corners were stored in reverse, [612 792 0 0], and come back sorted with the lower left
    // first.
    EXPECT_EQ(page_box(pdf, pages[1].getObjGen()), (PdfBox{0, 0, 612, 792}));
    // A string where an array belongs does not fall back to the page's own 200 by 200 MediaBox.
    EXPECT_EQ(page_box(pdf, pages[2].getObjGen()), PdfBox{}) << "a bad CropBox gives the default box";
    EXPECT_FALSE(inherited_page_attr(pdf, pages[0].getObjGen(), "/Missing"));
}

TEST_F(EditedPdf, PenAndHighlightShowWhereTheyWereDrawn) {
    // A landscape page and the same page shown a quarter turn round (portrait on screen).
    fs::path source = make_pdf(dir / "m.pdf", {{.width = 200, .height = 100}, {.width = 200, .height = 100, .rotate = 90}});
    PageAnnotations marks;
    for (std::uint32_t p : {1u, 2u}) {
        // The stroke runs at half the displayed height from 10% to 90% of the width. That is x 20
        // to 180 at y 50 on page 1, and x 10 to 90 at y 100 on page 2, six points thick.
        marks[p].push_back({Annotation::Pen{{{0.1f, 0.5f}, {0.9f, 0.5f}}, 6, {0x14, 0x3C, 0xC8}}});
        // The two corners give x 20 to 80, y 10 to 30 on page 1 and x 10 to 40, y 20 to 60 on page
        // 2. The highlight probes below sit at the centres, (50, 20) and (25, 40).
        marks[p].push_back({Annotation::Highlight{0.1f, 0.1f, 0.4f, 0.3f, {0xFF, 0xD2, 0x00}}});
    }
    auto saved = save_edited_copy(source, identity(2), marks);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(qpdf_check_ok(*saved));

    auto is_blue = [](std::array<int, 3> c) { return c[2] > 150 && c[0] < 80; };
    // An opaque fill would be (255, 210, 0) and fail here. Green above 220 and blue between 120
    // and 200 need the colour to be mixed with the white page.
    auto is_highlight = [](std::array<int, 3> c) { return c[0] > 240 && c[1] > 220 && c[2] > 120 && c[2] < 200; };
    // Page 1 is 200 × 100 on screen, page 2 is 100 × 200.
    EXPECT_TRUE(is_blue(pixel(*saved, 1, 100, 50)));
    EXPECT_TRUE(is_blue(pixel(*saved, 1, 30, 50)));
    EXPECT_TRUE(is_highlight(pixel(*saved, 1, 50, 20)));
    EXPECT_EQ(pixel(*saved, 1, 150, 80), (std::array<int, 3>{255, 255, 255}));
    EXPECT_TRUE(is_blue(pixel(*saved, 2, 50, 100)));
    EXPECT_TRUE(is_blue(pixel(*saved, 2, 30, 100)));
    EXPECT_TRUE(is_highlight(pixel(*saved, 2, 25, 40)));
    EXPECT_EQ(pixel(*saved, 2, 80, 150), (std::array<int, 3>{255, 255, 255}));
    EXPECT_NE(text_of(*saved).find("Page1"), std::string::npos) << "the old content is still drawn";
}

TEST_F(EditedPdf, TypedVietnameseTextIsEmbeddedSearchableAndCopyable) {
    fs::path source = make_pdf(dir / "t.pdf", {{.width = 595, .height = 842}, {.width = 595, .height = 842, .rotate = 90}});
    const std::string words = "Xin chào Việt Nam – đã ký";
    PageAnnotations marks;
    marks[1].push_back({Annotation::TypedText{words + "\ndòng hai", 0.1f, 0.1f, 14, {0x14, 0x14, 0x14}}});
    marks[2].push_back({Annotation::TypedText{"Trang xoay", 0.1f, 0.1f, 14, {0xDC, 0x1E, 0x28}}});
    marks[9].push_back({Annotation::Pen{{{0, 0}, {1, 1}}, 2, {0, 0, 0}}}); // no such page: skipped
    auto saved = save_edited_copy(source, identity(2), marks);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(qpdf_check_ok(*saved));

    std::string text = run({"pdftotext", saved->string(), "-"}).out;
    EXPECT_NE(text.find(words), std::string::npos) << text;
    EXPECT_NE(text.find("dòng hai"), std::string::npos) << text;
    EXPECT_NE(text.find("Trang xoay"), std::string::npos) << text;
    RunResult fonts = run({"pdffonts", saved->string()});
    // The source's Helvetica may be listed too, so the checks look only at the row of the font
    // added for typed text.
    auto line_at = fonts.out.find("OrviSegoeUI");
    ASSERT_NE(line_at, std::string::npos) << fonts.out;
    std::string line = fonts.out.substr(line_at, fonts.out.find('\n', line_at) - line_at);
    EXPECT_NE(line.find("CID TrueType"), std::string::npos) << line;
    EXPECT_NE(line.find("Identity-H"), std::string::npos) << line;
    // These are the emb, sub and uni columns of pdffonts, in that order. The match includes the
    // column spacing.
    EXPECT_NE(line.find(" yes no  yes "), std::string::npos) << "embedded whole, with a ToUnicode map: " << line;
}

TEST_F(EditedPdf, CopiesTakeTheNextFreeName) {
    fs::path source = make_pdf(dir / "s.pdf", {{}});
    auto first = save_edited_copy(source, identity(1), {});
    auto second = save_edited_copy(source, identity(1), {});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, dir / "s (đã sửa).pdf");
    EXPECT_EQ(*second, dir / "s (đã sửa 1).pdf");
    // An unrelated file on the next name is stepped over, not overwritten: the following save
    // moves on to number 3.
    write_file(dir / "s (đã sửa 2).pdf", "someone else's file");
    auto fourth = save_edited_copy(source, identity(1), {});
    ASSERT_TRUE(fourth);
    EXPECT_EQ(*fourth, dir / "s (đã sửa 3).pdf");
    EXPECT_EQ(read_file(dir / "s (đã sửa 2).pdf"), "someone else's file");

    // A path that ends in a slash has no file name to build on, so "file" takes its place.
    // Candidate 0 carries no number, and later ones put theirs inside the brackets.
    EXPECT_EQ(edited_copy_candidate("/d/", 0), fs::path("/d/file (đã sửa).pdf"));
    EXPECT_EQ(edited_copy_candidate("x.pdf", 2), fs::path("x (đã sửa 2).pdf"));

    // A folder whose name is not UTF-8 keeps its bytes: the copy lands beside its source.
    fs::path latin = dir / fs::path(std::string("caf\xE9"));
    fs::create_directories(latin);
    fs::path odd = make_pdf(latin / fs::path(std::string("b\xE0i.pdf")), {{}});
    auto beside = save_edited_copy(odd, identity(1), {});
    ASSERT_TRUE(beside) << beside.error();
    EXPECT_EQ(beside->parent_path(), latin);
    // The stem keeps its raw 0xE0 byte while the added suffix is UTF-8, so the name has to be
    // compared as bytes.
    EXPECT_TRUE(fs::exists(latin / fs::path(std::string("b\xE0i (đã sửa).pdf"))));
}

TEST_F(EditedPdf, FailuresLeaveNothingBehind) {
    fs::path source = make_pdf(dir / "e.pdf", {{}});
    fs::path locked = encrypt_fixture(source, dir / "locked.pdf");
    write_file(dir / "bad.pdf", "not a PDF");
    // Counts the directory's direct entries. The baseline is taken once the three inputs exist, so
    // a leftover partial or temporary file in that directory raises the number.
    auto count = [&] { return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()); };
    auto files_before = count();

    EXPECT_EQ(save_edited_copy(source, {}, {}).error(), "Không còn trang nào để lưu");
    EXPECT_EQ(save_edited_copy(locked, identity(1), {}).error(), "PDF có mật khẩu, chưa hỗ trợ");
    auto bad = save_edited_copy(dir / "bad.pdf", identity(1), {});
    ASSERT_FALSE(bad);
    // Only the prefix is fixed; what follows is the reason for this particular file.
    EXPECT_TRUE(bad.error().starts_with("Không đọc được PDF: ")) << bad.error();
    auto missing = save_edited_copy(dir / "missing.pdf", identity(1), {});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("Không đọc được PDF: ")) << missing.error();
    EXPECT_EQ(count(), files_before) << "no partial copy stays";

    // Pages that are not in the document are skipped; with none left nothing is written either.
    std::vector<PageOrderEntry> only_missing{{7, 0}};
    // An order naming just page 7 of a one-page file is not an empty order: the call succeeds and
    // its copy opens with zero pages. It comes after the count check because it does add a file.
    auto empty = save_edited_copy(source, only_missing, {});
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(Loaded(*empty).pages().size(), 0u);
}

} // namespace
} // namespace orvi
