// The render and text threads against real PDFs written by the test.

#include "pdfview/page_render.h"
#include "pdfview/page_texts.h"
#include "pdfview/pdf_viewer.h"
#include "pdfview/search.h"
#include "pdfview/viewer_messages.h"

#include "docs/pdf_fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <fstream>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FixtureOptions;

// The limit handed to every wait_until here, so a thread that hangs fails its test instead of
// blocking the run.
constexpr auto thread_wait = 60s;

// Drains the viewer on the test's thread (the UI thread's part) until `done` holds.
template <typename F> bool drain_until(PdfViewer& viewer, F done) {
    return testing::wait_until(
        [&] {
            // Draining comes before the question, so `done` judges the viewer with this round's
            // messages already applied.
            drain_viewer_messages(viewer);
            return done();
        },
        thread_wait);
}

// A document without pages and one that failed to open both leave page_sizes empty, so the status
// text is the second sign: "0 trang" or "Lỗi: …" in place of the opening text ends the wait too.
bool opened_or_failed(const PdfViewer& v) {
    return !v.page_sizes.empty() || v.status_text != "Đang mở…";
}

class ViewerThreads : public ::testing::Test {
protected:
    // The viewer's threads are never joined; a test waits for them to end before the process does,
    // so that none is still inside poppler while the library's globals are destroyed.
    void TearDown() override {
        for (auto& viewer : viewers) {
            // The receiver is taken out before the viewer is destroyed, since it is what tells
            // when the threads are gone. Dropping the viewer drops its end of the request channel,
            // which ends the render thread; the channel reports Closed once the last sender has
            // gone with its thread. Messages still queued are received first and thrown away.
            Receiver<ViewerMsg> messages = std::move(viewer->msg_rx);
            viewer.reset();
            bool ended = testing::wait_until(
                [&] { return messages.recv_for(50ms).status == RecvStatus::Closed; }, thread_wait);
            EXPECT_TRUE(ended) << "a viewer thread did not end";
        }
    }
    // Keeps the viewer in `viewers`, where TearDown finds it to wait for its threads. The
    // reference points at the heap object, so it stays valid when the vector grows.
    PdfViewer& open(const fs::path& path, ViewerMode mode) {
        viewers.push_back(open_pdf_view(path, mode, ctx));
        return *viewers.back();
    }
    std::vector<std::unique_ptr<PdfViewer>> viewers;

    // Writes the same text.pdf on each call, so a second call within a test replaces the first
    // file. The {} becomes the page number counted from 1: index 1 reads "Trang 2 cua tai lieu".
    fs::path text_pdf(int pages) {
        FixtureOptions options;
        options.pages = pages;
        options.page_text = "Trang {} cua tai lieu";
        return testing::write_fixture_pdf(dir / "text.pdf", options);
    }
    // Members are destroyed after TearDown has run, so the folder outlasts the wait for the
    // threads that read from it.
    testing::TempDir dir;
    RepaintHandle ctx;
};

TEST_F(ViewerThreads, TextPagesOpenRenderAndReadTheirText) {
    PdfViewer* viewer = &open(text_pdf(3), mode_view);
    EXPECT_EQ(viewer->status_text, "Đang mở…");
    EXPECT_EQ(viewer->pdf_title, "text.pdf");
    // Sizes and texts come from different threads and may arrive in either order, so the wait asks
    // for both.
    ASSERT_TRUE(drain_until(*viewer, [&] { return opened_or_failed(*viewer) && viewer->page_texts; }));
    EXPECT_EQ(viewer->status_text, "3 trang");
    ASSERT_EQ(viewer->page_sizes.size(), 3u);
    EXPECT_EQ(viewer->page_sizes[0], (PageSize{612, 792}));
    ASSERT_EQ(viewer->page_texts->size(), 3u);
    EXPECT_NE((*viewer->page_texts)[1].find("Trang 2 cua tai lieu"), std::string::npos)
        << (*viewer->page_texts)[1];

    // The capitals must match "Trang 3 cua tai lieu" regardless of case. Only the third page holds
    // it, and hits count pages from 0, hence index 2.
    viewer->search_query = "TRANG 3";
    search_text(*viewer);
    ASSERT_EQ(viewer->search_results.size(), 1u);
    EXPECT_EQ(viewer->search_results[0].index, 2u);

    // The first call has no texture to give and only files a request; the texture appears later,
    // when a drain takes in the answer. That answer also removes the page from requested_pages.
    EXPECT_EQ(page_texture(*viewer, 1), nullptr);
    ASSERT_TRUE(drain_until(*viewer, [&] { return viewer->page_textures.contains(1); }));
    EXPECT_TRUE(viewer->requested_pages.empty());
    EXPECT_EQ(viewer->page_textures.at(1)->width(), 900);
    EXPECT_EQ(viewer->page_textures.at(1)->height(), 1165); // 792 × 900 / 612, rounded
}

TEST_F(ViewerThreads, ARequestPastThePageCountIsIgnoredAndStaysOutstanding) {
    PdfViewer* viewer = &open(text_pdf(2), mode_view);
    ASSERT_TRUE(drain_until(*viewer, [&] { return opened_or_failed(*viewer); }));
    // With two pages the valid indexes are 0 and 1. The bad request goes first on purpose, so that
    // the answer for page 0 proves it was already dealt with.
    EXPECT_EQ(page_texture(*viewer, 7), nullptr);
    EXPECT_EQ(page_texture(*viewer, 0), nullptr);
    // Requests are answered in arrival order: once page 0 is here, 7 was passed over.
    ASSERT_TRUE(drain_until(*viewer, [&] { return viewer->page_textures.contains(0); }));
    EXPECT_FALSE(viewer->page_textures.contains(7));
    EXPECT_TRUE(viewer->requested_pages.contains(7));
}

TEST_F(ViewerThreads, ARotatedPageIsMeasuredAndRenderedAsDisplayed) {
    fs::path upright = text_pdf(2);
    fs::path rotated = dir / "rotated.pdf";
    // qpdf counts pages from 1, so this turns the second page, index 1, by a quarter: 612 × 792
    // must then be reported as 792 × 612, while page 0 keeps its size.
    auto turned = testing::run({"qpdf", upright.string(), "--rotate=+90:2", rotated.string()});
    ASSERT_EQ(turned.exit_code, 0) << turned.err;
    PdfViewer* viewer = &open(rotated, mode_arrange);
    EXPECT_EQ(viewer->viewer_mode, mode_arrange);
    ASSERT_TRUE(drain_until(*viewer, [&] { return opened_or_failed(*viewer); }));
    ASSERT_EQ(viewer->page_sizes.size(), 2u);
    EXPECT_EQ(viewer->page_sizes[0], (PageSize{612, 792}));
    EXPECT_EQ(viewer->page_sizes[1], (PageSize{792, 612}));

    auto doc = RenderDocument::open(rotated);
    ASSERT_TRUE(doc) << doc.error();
    auto image = doc->render(1, 900);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 900u);
    // The exact height is 695.45 and goes down, whereas the upright page's 1164.7 goes up to 1165:
    // together they pin rounding to the nearest pixel.
    EXPECT_EQ(image->height, 695u); // 612 × 900 / 792, rounded
    EXPECT_EQ(image->bgra.size(), 900u * 695u * 4u);
}

TEST_F(ViewerThreads, APageWithoutTextHasAnEmptyText) {
    FixtureOptions options;
    options.pages = 2;
    options.no_text = true;
    PdfViewer* viewer = &open(testing::write_fixture_pdf(dir / "scan.pdf", options), mode_view);
    ASSERT_TRUE(drain_until(*viewer, [&] { return viewer->page_texts.has_value(); }));
    ASSERT_EQ(viewer->page_texts->size(), 2u);
    // Text extraction may leave line ends or form feeds for a blank page, so white space alone
    // counts as no text.
    for (const std::string& text : *viewer->page_texts)
        EXPECT_TRUE(text.find_first_not_of(" \n\r\t\f") == std::string::npos) << text;
    // The page itself still renders: a grey square on white.
    auto doc = RenderDocument::open(dir / "scan.pdf");
    ASSERT_TRUE(doc);
    auto image = doc->render(0, 900);
    ASSERT_TRUE(image);
    // Byte offset of the pixel 200 from the left in the row 200 above the bottom edge: rows run
    // from the top, four bytes a pixel. The offset itself is the blue byte and offset + 3 the
    // alpha.
    std::size_t grey_at = (static_cast<std::size_t>(image->height - 200) * image->width + 200) * 4;
    EXPECT_EQ(image->bgra[grey_at], 128);
    EXPECT_EQ(image->bgra[grey_at + 3], 255);
    EXPECT_EQ(image->bgra[0], 255);
}

TEST_F(ViewerThreads, APageComesOutInBlueGreenRedAlphaOrderAndOpaque) {
    // A red square, a half-transparent blue one over the white paper, and a green one: the bytes
    // the texture is made from, without a pass that would swap them.
    std::string content = "1 0 0 rg 0 50 50 50 re f 0 1 0 rg 50 50 50 50 re f /Half gs 0 0 1 rg 0 0 50 50 re f";
    fs::path path = dir / "colours.pdf";
    // The references rely on the order of this list: catalog 1, page tree 2, page 3, content
    // stream 4.
    testing::write_file(path, raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                                       "/Resources << /ExtGState << /Half << /ca 0.5 >> >> >> >>",
                                       fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)}));
    auto doc = RenderDocument::open(path);
    ASSERT_TRUE(doc) << doc.error();
    // 100 pixels for a 100-point page makes one pixel per point, so 25 and 75 are the middles of
    // the squares.
    auto image = doc->render(0, 100);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 100u);
    ASSERT_EQ(image->height, 100u);
    ASSERT_EQ(image->bgra.size(), 100u * 100u * 4u);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        // Rows follow each other without padding: (25, 75) starts at byte (75 × 100 + 25) × 4 =
        // 30100.
        const std::uint8_t* p = &image->bgra[(static_cast<std::size_t>(y) * 100 + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(25, 25), (std::array<int, 4>{0, 0, 255, 255}));   // red, top left
    EXPECT_EQ(pixel(75, 25), (std::array<int, 4>{0, 255, 0, 255}));   // green, top right
    std::array<int, 4> half_blue = pixel(25, 75);                    // blue at half over white
    EXPECT_EQ(half_blue[0], 255);
    // Half of 0 plus half of 255 is 127.5, so either rounding is accepted.
    EXPECT_NEAR(half_blue[1], 128, 1);
    EXPECT_NEAR(half_blue[2], 128, 1);
    EXPECT_EQ(half_blue[3], 255);
    EXPECT_EQ(pixel(75, 75), (std::array<int, 4>{255, 255, 255, 255})); // the paper
    for (std::size_t at = 3; at < image->bgra.size(); at += 4)
        ASSERT_EQ(image->bgra[at], 255) << "pixel " << at / 4 << " is not opaque";
}

TEST_F(ViewerThreads, TextReadingStopsWhenNobodyWaitsForIt) {
    fs::path path = text_pdf(5);
    int asked = 0;
    // The callback is asked before each page: yes for the first two, no for the third, which
    // leaves two of the five texts.
    auto texts = read_page_texts(path, [&] { return ++asked <= 2; });
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(read_page_texts(path).size(), 5u);
}

TEST_F(ViewerThreads, ADocumentWithoutPages) {
    FixtureOptions options;
    options.pages = 0;
    PdfViewer* viewer = &open(testing::write_fixture_pdf(dir / "empty.pdf", options), mode_view);
    ASSERT_TRUE(drain_until(*viewer, [&] { return opened_or_failed(*viewer) && viewer->page_texts; }));
    EXPECT_EQ(viewer->status_text, "0 trang");
    EXPECT_TRUE(viewer->page_order.empty());
    // The texts are present but empty: reading has finished, which differs from page_texts not
    // being set yet.
    EXPECT_TRUE(viewer->page_texts->empty());
}

struct UnreadableCase {
    // Serves both as the suffix of the test's name and as the key that picks the file to prepare.
    const char* name;
    std::string expected_status;
};

class UnreadableFile : public ViewerThreads, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFile, ShowsTheErrorAndFindsNoText) {
    fs::path path = dir / "bad.pdf";
    std::string which = GetParam().name;
    // "Missing" matches no branch, so nothing is written at `path` and the system's own error text
    // is expected.
    if (which == "Encrypted") {
        testing::encrypt_fixture(text_pdf(2), path);
    } else if (which == "Damaged") {
        fs::path good = text_pdf(2);
        std::ifstream in(good, std::ios::binary);
        // The first 40 bytes keep the PDF header, but the objects and the cross-reference table
        // that should follow are lost.
        std::string bytes(40, '\0');
        in.read(bytes.data(), 40);
        std::ofstream(path, std::ios::binary) << bytes << "garbage that is not a PDF body";
    } else if (which == "NotAPdf") {
        std::ofstream(path) << "hello";
    }
    PdfViewer* viewer = &open(path, mode_view);
    ASSERT_TRUE(drain_until(*viewer, [&] { return opened_or_failed(*viewer) && viewer->page_texts; }));
    EXPECT_EQ(viewer->status_text, GetParam().expected_status);
    EXPECT_TRUE(viewer->page_sizes.empty());
    EXPECT_TRUE(viewer->page_texts->empty());
    // The render thread is gone: a request stays outstanding.
    EXPECT_EQ(page_texture(*viewer, 0), nullptr);
    EXPECT_TRUE(viewer->requested_pages.contains(0));
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile,
                         ::testing::Values(UnreadableCase{"Encrypted", "Lỗi: PDF có mật khẩu hoặc bị hỏng"},
                                           UnreadableCase{"Damaged", "Lỗi: PDF có mật khẩu hoặc bị hỏng"},
                                           UnreadableCase{"NotAPdf", "Lỗi: PDF có mật khẩu hoặc bị hỏng"},
                                           UnreadableCase{"Missing", "Lỗi: No such file or directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerThreads, DroppingTheViewerEndsTheRenderThread) {
    auto requests = make_channel<std::uint32_t>();
    auto messages = make_channel<ViewerMsg>();
    std::atomic<bool> ended = false;
    // The thread gets a copy of the message sender while the test keeps its own, so the channel
    // would not close when the thread ends; `ended` reports that instead. The PDF is written
    // during the capture, before the thread starts.
    std::thread render(
        [&, rx = std::move(requests.receiver), tx = messages.sender, path = text_pdf(2)]() mutable {
            render_pages(std::move(rx), std::move(tx), path, ctx);
            ended = true;
        });
    // A first message proves that the thread is running before its request channel is closed.
    ASSERT_TRUE(testing::wait_until([&] { return messages.receiver.try_recv().status == RecvStatus::Value; },
                                    thread_wait));
    requests.sender = Sender<std::uint32_t>(); // the viewer's end of the request channel goes
    EXPECT_TRUE(testing::wait_until([&] { return ended.load(); }, thread_wait));
    render.join();
}

} // namespace
} // namespace orvi
