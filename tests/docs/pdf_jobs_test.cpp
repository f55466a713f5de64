/*
 * Runs the merge, split and compress jobs on small fixture PDFs and inspects what they leave on
 * disk. A job returns either an output path with a message or an error text, and the tests compare
 * both word for word where the wording is fixed. Outputs are opened again through
 * open_pdf_document to read pages and streams, and the pdfinfo and qpdf tools give a second
 * opinion on page count and validity. Counting the files in a folder shows whether a failed job
 * left something behind.
 */
#include "docs/pdf_document.h"
#include "docs/pdf_jobs.h"

#include "base/text.h"
#include "docs/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::FixtureOptions;
using testing::TempDir;
using testing::write_fixture_pdf;

// Counts the direct entries, folders included, without going into them. A missing folder makes the
// iterator throw.
std::size_t files_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The text shown by each page's content, in page order.
std::vector<std::string> page_texts(const fs::path& path) {
    auto doc = open_pdf_document(path);
    EXPECT_TRUE(doc) << doc.error();
    std::vector<std::string> texts;
    // Adds one entry per page, an empty one where no text is found, so the size of the result is
    // also the page count.
    for (auto& page : QPDFPageDocumentHelper(**doc).getAllPages()) {
        QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
        std::string content;
        if (contents.isStream()) {
            // This level undoes general filters such as Flate, so compressed and plain outputs
            // read alike.
            auto data = contents.getStreamData(qpdf_dl_generalized);
            content.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        // Takes what stands between the first pair of parentheses, “A1” from “(A1) Tj”. This suits
        // the fixtures, which show one text per page, and would cut a text that holds parentheses
        // itself.
        auto open = content.find('(');
        auto close = content.find(')');
        texts.push_back(open == std::string::npos ? "" : content.substr(open + 1, close - open - 1));
    }
    return texts;
}

// GoogleTest builds a new object for each test, so every test starts in an empty folder and may
// reuse names such as “plain.pdf”.
class PdfJobs : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(PdfJobs, MergePutsPagesInOrderWithTheirOwnInheritedAttributes) {
    auto a = write_fixture_pdf(dir / "A.pdf", {.pages = 3, .page_text = "A{}"});
    auto b = write_fixture_pdf(dir / "B.pdf", {.pages = 2, .page_text = "B{}"});
    auto result = job_merge_pdf({a, b});
    ASSERT_TRUE(result) << result.error();
    // The output is named after the first input and lies beside it.
    EXPECT_EQ(result->output, dir / "Gộp - A.pdf");
    EXPECT_EQ(result->message, fmt::format("2 file · 5 trang · {}", format_size(fs::file_size(result->output))));
    EXPECT_TRUE(testing::qpdf_check_ok(result->output));
    EXPECT_EQ(testing::pdfinfo_pages(result->output), 5);

    EXPECT_EQ(page_texts(result->output), (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2"}));
    auto merged = open_pdf_document(result->output);
    ASSERT_TRUE(merged);
    EXPECT_EQ((*merged)->getPDFVersion(), "1.7");
    // Both inputs carry an outline from the fixture writer, so its absence is the work of the
    // merge.
    EXPECT_FALSE((*merged)->getRoot().hasKey("/Outlines"));
    for (auto& page : QPDFPageDocumentHelper(**merged).getAllPages()) {
        // getKey looks at the page's own dictionary and not at its parents. The inputs keep both
        // entries on the page-tree node, so finding them here shows that the merge copied them
        // down to each page.
        EXPECT_TRUE(page.getObjectHandle().getKey("/MediaBox").isArray());
        EXPECT_TRUE(page.getObjectHandle().getKey("/Resources").isDictionary());
    }
    // The other half of the same rule: resources left on the shared node would be inherited by
    // pages of the other document too.
    EXPECT_FALSE((*merged)->getRoot().getKey("/Pages").hasKey("/Resources"));
}

TEST_F(PdfJobs, MergeWithAnUnreadableInputWritesNothing) {
    auto a = write_fixture_pdf(dir / "A.pdf", {.pages = 1});
    testing::write_file(dir / "B.pdf", "this is not a PDF at all\n");
    auto result = job_merge_pdf({a, dir / "B.pdf"});
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Không đọc được " + (dir / "B.pdf").string() + ": ")) << result.error();
    // Something must follow the prefix: the reason itself, whose wording is left open.
    EXPECT_GT(result.error().size(), ("Không đọc được " + (dir / "B.pdf").string() + ": ").size());
    // The two inputs are still the only files, although the first one could be read.
    EXPECT_EQ(files_in(dir.path()), 2u);

    EXPECT_EQ(job_merge_pdf({}).error(), "không có file");
}

TEST_F(PdfJobs, SplitWritesOneFilePerPageWithPaddedNumbers) {
    struct Case {
        int pages;
        std::string first, last;
    };
    // Twelve pages need two digits, so the first is “01”; nine need one, so it stays “1”.
    for (const Case& c : {Case{12, "Báo cáo - trang 01.pdf", "Báo cáo - trang 12.pdf"},
                          Case{9, "Báo cáo - trang 1.pdf", "Báo cáo - trang 9.pdf"}}) {
        // Both cases use the same source name, so a shared folder would give the second one a
        // numbered output folder.
        TempDir here;
        auto source = write_fixture_pdf(here / "Báo cáo.pdf", {.pages = c.pages});
        auto result = job_split_pages(source);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->output, here / "Báo cáo (tách trang)");
        EXPECT_EQ(result->message, fmt::format("{} file, mỗi file 1 trang", c.pages));
        EXPECT_EQ(files_in(result->output), static_cast<std::size_t>(c.pages));
        for (const auto& name : {c.first, c.last}) {
            fs::path file = result->output / name;
            ASSERT_TRUE(fs::exists(file)) << name;
            EXPECT_TRUE(testing::qpdf_check_ok(file));
            EXPECT_EQ(testing::pdfinfo_pages(file), 1);
        }
        std::string last_number = std::to_string(c.pages);
        // The text carries the page number of the source, so this shows that the last file holds
        // the last page and not just any page.
        EXPECT_EQ(page_texts(result->output / c.last), (std::vector<std::string>{"Trang " + last_number +
                                                                               " cua tai lieu"}));
    }
}

TEST_F(PdfJobs, SecondSplitGetsTheNextFolderAndOnePageIsRefused) {
    auto source = write_fixture_pdf(dir / "Báo cáo.pdf", {.pages = 2});
    ASSERT_TRUE(job_split_pages(source));
    auto second = job_split_pages(source);
    ASSERT_TRUE(second) << second.error();
    // The number goes after the whole folder name, and the first folder is left alone.
    EXPECT_EQ(second->output, dir / "Báo cáo (tách trang) (1)");
    EXPECT_EQ(files_in(second->output), 2u);

    auto single = write_fixture_pdf(dir / "one.pdf", {.pages = 1});
    EXPECT_EQ(job_split_pages(single).error(), "PDF chỉ có 1 trang");
    // The refusal must come without leaving an empty folder behind.
    EXPECT_FALSE(fs::exists(dir / "one (tách trang)"));
}

TEST_F(PdfJobs, CompressKeepsOnlyASmallerCopy) {
    auto bloated = write_fixture_pdf(dir / "big.pdf", {.pages = 3, .bloated = true});
    // Taken before the job runs, for the message and for the check that the source keeps its size.
    auto old_size = fs::file_size(bloated);
    auto result = job_compress_pdf(bloated);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output, dir / "big (nén).pdf");
    auto new_size = fs::file_size(result->output);
    EXPECT_LT(new_size, old_size);
    EXPECT_EQ(result->message, compress_message(old_size, new_size));
    EXPECT_TRUE(testing::qpdf_check_ok(result->output));
    EXPECT_EQ(testing::pdfinfo_pages(result->output), 3);
    EXPECT_EQ(fs::file_size(bloated), old_size) << "the source is never changed";

    // Our own output is as compact as the writer gets: a second pass cannot shrink it.
    fs::rename(result->output, dir / "compact.pdf");
    auto again = job_compress_pdf(dir / "compact.pdf");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "File đã tối ưu, không giảm thêm được");
    // The second result was no smaller, so its file must be gone along with the success.
    EXPECT_FALSE(fs::exists(dir / "compact (nén).pdf"));
}

TEST_F(PdfJobs, CompressDropsEmptyStreams) {
    // A page whose content stream is empty: the stream goes and the page stays valid.
    auto source = write_fixture_pdf(dir / "e.pdf", {.pages = 2, .bloated = true});
    {
        QPDF pdf;
        pdf.processFile(source.c_str());
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        // Index 1 is the second page. The first keeps its padded content, which gives the job
        // something to shrink; without a smaller result it would return an error.
        pages[1].getObjectHandle().replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
        // The writer keeps the name's pointer until it writes.
        fs::path target = dir / "empty.pdf";
        QPDFWriter writer(pdf, target.c_str());
        writer.setCompressStreams(false);
        writer.write();
    }
    auto result = job_compress_pdf(dir / "empty.pdf");
    ASSERT_TRUE(result) << result.error();
    auto out = open_pdf_document(result->output);
    ASSERT_TRUE(out);
    auto pages = QPDFPageDocumentHelper(**out).getAllPages();
    // The page itself has to survive: two pages go in and two come out, the second without its
    // /Contents key.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_FALSE(pages[1].getObjectHandle().hasKey("/Contents"));
    EXPECT_TRUE(testing::qpdf_check_ok(result->output));
}

TEST(CompressMessage, UsesTheMinusSignAndTruncatedPercent) {
    EXPECT_EQ(compress_message(2'000'000, 1'500'000),
              fmt::format("{} → {} (\u2212{}%)", format_size(2'000'000), format_size(1'500'000), 25));
    // The remaining share is what gets truncated: 2 of 3 bytes is 66 percent, and 100 - 66 gives
    // 34, where truncating the saving itself would give 33. The escape takes exactly four hex
    // digits, so the 34 after it is ordinary text.
    EXPECT_EQ(compress_message(3, 2), fmt::format("3 B → 2 B (\u221234%)"));
}

TEST(SplitNames, DigitWidthFollowsThePageCount) {
    // The width comes from the last argument, the page count, not from the page's own number: page
    // 7 of 10 becomes “07” and page 5 of 100 becomes “005”.
    EXPECT_EQ(split_page_file_name("x", 1, 9), "x - trang 1.pdf");
    EXPECT_EQ(split_page_file_name("x", 7, 10), "x - trang 07.pdf");
    EXPECT_EQ(split_page_file_name("x", 5, 100), "x - trang 005.pdf");
}

TEST_F(PdfJobs, EveryJobRefusesAPasswordProtectedFile) {
    auto plain = write_fixture_pdf(dir / "plain.pdf", {.pages = 2});
    auto locked = testing::encrypt_fixture(plain, dir / "locked.pdf");
    const std::string text = "PDF có mật khẩu, chưa hỗ trợ";
    EXPECT_EQ(job_compress_pdf(locked).error(), text);
    EXPECT_EQ(job_split_pages(locked).error(), text);
    // The readable file comes first, so the merge has to give up even after a good input.
    EXPECT_EQ(job_merge_pdf({plain, locked}).error(), text);
    EXPECT_EQ(files_in(dir.path()), 2u) << "no job leaves an output behind";

    // Only an owner password: qpdf opens it, but it still reports encryption.
    auto run = testing::run({"qpdf", "--encrypt", "", "o", "256", "--", plain.string(), (dir / "owner.pdf").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Opening succeeds here, so the refusal has to come from asking the document whether it is
    // encrypted, not from a failed open.
    EXPECT_EQ(job_compress_pdf(dir / "owner.pdf").error(), text);
}

TEST_F(PdfJobs, MissingFileNamesThePath) {
    auto result = job_compress_pdf(dir / "gone.pdf");
    ASSERT_FALSE(result);
    // Only the start is compared, as the rest gives the reason and is not fixed by this test.
    EXPECT_TRUE(result.error().starts_with("Không đọc được " + (dir / "gone.pdf").string() + ": "));
}

} // namespace
} // namespace orvi

namespace orvi {
namespace {

// The raw (still encoded) bytes and the filter of the first page's content stream.
std::pair<std::string, std::string> first_content(const fs::path& path) {
    auto doc = open_pdf_document(path);
    EXPECT_TRUE(doc) << doc.error();
    QPDFObjectHandle page = (*doc)->getAllPages().at(0);
    QPDFObjectHandle contents = page.getKey("/Contents");
    // Raw data is taken before any filter is undone, so two results are equal only if the stored
    // bytes are.
    auto raw = contents.getRawStreamData();
    QPDFObjectHandle filter = contents.getDict().getKey("/Filter");
    // A stream without /Filter yields a null object, and a filter list is an array. Neither is a
    // name, so both give an empty string.
    return {std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()),
            filter.isName() ? filter.getName() : std::string()};
}

TEST_F(PdfJobs, SplitKeepsDocumentInformationLanguageAndViewerPreferences) {
    auto plain = write_fixture_pdf(dir / "plain.pdf", {.pages = 2});
    fs::path source = dir / "Báo cáo.pdf";
    {
        QPDF pdf;
        pdf.processFile(plain.c_str());
        // /Info hangs from the trailer while /Lang and /ViewerPreferences hang from the catalog,
        // so a split that carried over just one of the two places would fail below.
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse(
                                                 "<< /Title (Bao cao nam) /Author (Lan) >>")));
        pdf.getRoot().replaceKey("/Lang", QPDFObjectHandle::newString("vi-VN"));
        pdf.getRoot().replaceKey("/ViewerPreferences",
                                 QPDFObjectHandle::parse("<< /DisplayDocTitle true >>"));
        QPDFWriter writer(pdf, source.c_str());
        writer.write();
    }
    auto result = job_split_pages(source);
    ASSERT_TRUE(result) << result.error();
    // Both files are checked, as the information has to reach every page's file and not just the
    // first.
    for (const char* name : {"Báo cáo - trang 1.pdf", "Báo cáo - trang 2.pdf"}) {
        auto page = open_pdf_document(result->output / name);
        ASSERT_TRUE(page) << page.error();
        QPDFObjectHandle info = (*page)->getTrailer().getKey("/Info");
        EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Bao cao nam") << name;
        EXPECT_EQ(info.getKey("/Author").getUTF8Value(), "Lan") << name;
        EXPECT_EQ((*page)->getRoot().getKey("/Lang").getUTF8Value(), "vi-VN") << name;
        EXPECT_TRUE(
            (*page)->getRoot().getKey("/ViewerPreferences").getKey("/DisplayDocTitle").getBoolValue());
        EXPECT_FALSE((*page)->getRoot().hasKey("/Outlines")) << "outlines point at other pages";
        EXPECT_EQ((*page)->getAllPages().size(), 1u);
    }
}

TEST_F(PdfJobs, MergeAndSplitCompressPlainStreamsAndKeepCompressedOnesAsTheyAre) {
    // One file with plain content streams, one whose streams qpdf compressed at zlib's fastest level.
    auto plain = write_fixture_pdf(dir / "plain.pdf", {.pages = 2, .bloated = true});
    fs::path fast = dir / "fast.pdf";
    ASSERT_EQ(
        testing::run({"qpdf", "--compress-streams=y", "--compression-level=1", plain.string(), fast.string()})
            .exit_code,
        0);
    // These bytes are the reference for both later checks: split must reproduce them and compress
    // must beat them.
    auto [fast_raw, fast_filter] = first_content(fast);
    ASSERT_EQ(fast_filter, "/FlateDecode");

    // The plain file goes first, because first_content looks at the first page only and the plain
    // stream is the one expected to change.
    auto merged = job_merge_pdf({plain, fast});
    ASSERT_TRUE(merged) << merged.error();
    auto [merged_raw, merged_filter] = first_content(merged->output);
    EXPECT_EQ(merged_filter, "/FlateDecode") << "a plain stream is compressed";
    auto split = job_split_pages(fast);
    ASSERT_TRUE(split) << split.error();
    auto [split_raw, split_filter] = first_content(split->output / "fast - trang 1.pdf");
    EXPECT_EQ(split_filter, "/FlateDecode");
    // Equal bytes rule out a new compression at another level, which would still pass the filter
    // check above.
    EXPECT_EQ(split_raw, fast_raw) << "a compressed stream is copied, not compressed again";
    // Two pages from each input, and reading them also decodes the streams of both kinds.
    EXPECT_EQ(page_texts(merged->output).size(), 4u);
    EXPECT_TRUE(testing::qpdf_check_ok(merged->output));

    // The compress tool still recompresses: level 9 beats level 1 on the same stream.
    auto compressed = job_compress_pdf(fast);
    ASSERT_TRUE(compressed) << compressed.error();
    EXPECT_LT(first_content(compressed->output).first.size(), fast_raw.size());
}

} // namespace
} // namespace orvi
