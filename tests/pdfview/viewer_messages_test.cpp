/*
 * Plays the worker threads' side of a viewer's channels by hand and checks what the UI side makes
 * of the traffic. page_texture() puts an index on the request channel and notes it in
 * requested_pages; a Page message drained later clears that note and puts a texture in
 * page_textures. Each arrival can also evict, down to six textures unless more pages are visible,
 * so the tests set visible_pages before the arrival they check. Opened, Texts, Saved and Failed
 * messages take the same path into the status, order, search and save fields. Sending does not
 * touch the viewer: a message counts only after drain_viewer_messages().
 */
#include "pdfview/viewer_messages.h"

#include "pdfview/viewer_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orvi {
namespace {

// A viewer whose channels end here, without threads: what the UI thread sees of them.
struct TestViewer {
    TestViewer() {
        auto requests = make_channel<std::uint32_t>();
        auto messages = make_channel<ViewerMsg>();
        viewer.render_tx = std::move(requests.sender);
        render_rx = std::move(requests.receiver);
        viewer.msg_rx = std::move(messages.receiver);
        // Copied before the move below; in the other order the viewer would get a moved-from
        // sender.
        viewer.msg_tx = messages.sender;
        thread_tx = std::move(messages.sender);
    }
    std::vector<std::uint32_t> requests() {
        std::vector<std::uint32_t> out;
        // Empties the channel and stops at the first receive without a value, so a second call
        // gives only the requests made since.
        while (auto r = render_rx.try_recv())
            out.push_back(*r.value);
        return out;
    }
    void page_arrives(std::uint32_t index) {
        // 2 × 2 pixels of four bytes each make the 16 bytes, all opaque white.
        PageImage image{2, 2, std::vector<std::uint8_t>(16, 255)};
        thread_tx.send(ViewerMsg{ViewerMsg::Page{index, image}});
        // Draining after each send makes every page a separate arrival, judged against the
        // visible_pages of that moment.
        drain_viewer_messages(viewer);
    }
    std::set<std::uint32_t> cached() const {
        std::set<std::uint32_t> keys;
        for (const auto& [k, v] : viewer.page_textures)
            keys.insert(k);
        return keys;
    }

    PdfViewer viewer;
    Receiver<std::uint32_t> render_rx;
    Sender<ViewerMsg> thread_tx;
};

TEST(PageTexture, RequestsAPageOnceUntilItArrives) {
    TestViewer t;
    EXPECT_EQ(page_texture(t.viewer, 4), nullptr);
    // The index is already in requested_pages, so this call sends nothing and the channel holds a
    // single 4.
    EXPECT_EQ(page_texture(t.viewer, 4), nullptr);
    EXPECT_EQ(t.requests(), std::vector<std::uint32_t>{4});
    EXPECT_TRUE(t.viewer.requested_pages.contains(4));
    EXPECT_TRUE(viewer_busy(t.viewer));

    t.page_arrives(4);
    EXPECT_FALSE(t.viewer.requested_pages.contains(4));
    PageTextureHandle texture = page_texture(t.viewer, 4);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_TRUE(t.requests().empty());
}

TEST(Eviction, TieAtTheSameDistanceDropsExactlyOneOfThem) {
    TestViewer t;
    for (std::uint32_t i = 0; i <= 5; ++i)
        t.page_arrives(i);
    // Set only after six pages are in. Page 6 makes seven, and from page 3 both 0 and 6 are three
    // away, so one of them has to go and the test accepts either.
    t.viewer.visible_pages = {3};
    t.page_arrives(6);
    auto cached = t.cached();
    EXPECT_EQ(cached.size(), 6u);
    EXPECT_TRUE(cached.contains(0) != cached.contains(6)) << "pages 0 and 6 are both at distance 3";
    for (std::uint32_t i = 1; i <= 5; ++i)
        EXPECT_TRUE(cached.contains(i)) << i;
}

TEST(Eviction, WithoutVisiblePagesTheNewPageIsTheReference) {
    TestViewer t;
    for (std::uint32_t i : {0u, 1u, 2u, 10u, 11u, 12u})
        t.page_arrives(i);
    // Measured from 30, page 0 is 30 away, page 1 is 29 and page 12 is 18, so the seventh texture
    // pushes out page 0.
    t.page_arrives(30);
    EXPECT_EQ(t.cached(), (std::set<std::uint32_t>{1, 2, 10, 11, 12, 30}));
}

TEST(Eviction, KeepsTheNearestToTheFirstVisiblePageHoweverFarTheDocumentGoes) {
    TestViewer t;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        // The reference moves along with the arrivals: when page 6 comes, page 0 is six away and
        // goes. At the end 994 to 999 are left, at distances 5 to 0.
        t.viewer.visible_pages = {i};
        t.page_arrives(i);
        ASSERT_LE(t.viewer.page_textures.size(), 6u);
    }
    EXPECT_EQ(t.cached(), (std::set<std::uint32_t>{994, 995, 996, 997, 998, 999}));
}

TEST(Eviction, ASecondPageForACachedIndexReplacesItsTexture) {
    TestViewer t;
    for (std::uint32_t i = 0; i <= 5; ++i)
        t.page_arrives(i);
    const ui::Texture* before = t.viewer.page_textures.at(2).get();
    // Holding the old texture also keeps its address in use, so the new one cannot be allocated
    // there and the pointer comparison below is reliable.
    PageTextureHandle kept = t.viewer.page_textures.at(2); // a copy held elsewhere stays valid
    t.page_arrives(2);
    EXPECT_EQ(t.viewer.page_textures.size(), 6u);
    EXPECT_NE(t.viewer.page_textures.at(2).get(), before);
    EXPECT_EQ(kept.get(), before);
}

TEST(Eviction, PagesDrawnInTheLastFrameStayWhenMoreThanSixAreVisible) {
    // The arranger's grid can show a dozen thumbnails: evicting any of them would only request it
    // again on the next frame, for ever.
    TestViewer t;
    for (std::uint32_t i = 0; i < 12; ++i)
        t.viewer.visible_pages.push_back(i);
    // These two arrive first and are not visible, so they are what goes once visible pages 4 and 5
    // take the cache past six. From page 6 on only visible pages are held, and the cache grows to
    // twelve.
    for (std::uint32_t i : {40u, 41u})
        t.page_arrives(i);
    for (std::uint32_t i = 0; i < 12; ++i)
        t.page_arrives(i);
    std::set<std::uint32_t> all_visible;
    for (std::uint32_t i = 0; i < 12; ++i)
        all_visible.insert(i);
    EXPECT_EQ(t.cached(), all_visible);
}

TEST(KeysToEvict, FarthestFirstStableForTies) {
    // The second argument is the reference and the third is how many keys may stay. The distances
    // are 0, 4, 4 and 2, so 1 and 9 go, in the order they were given.
    EXPECT_EQ(keys_to_evict({5, 1, 9, 3}, 5, 2), (std::vector<std::uint32_t>{1, 9}));
    EXPECT_EQ(keys_to_evict({9, 1}, 5, 1), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(keys_to_evict({1, 9}, 5, 1), (std::vector<std::uint32_t>{1}));
    // Two keys are within the limit of six, so nothing goes.
    EXPECT_TRUE(keys_to_evict({1, 2}, 0, 6).empty());
    // This distance is past the signed 32-bit maximum of 2,147,483,647 and must still count as the
    // farthest.
    EXPECT_EQ(keys_to_evict({0, 4'000'000'000u}, 4'000'000'000u, 1), (std::vector<std::uint32_t>{0}));
}

TEST(DrainViewerMessages, OpenedWithNoPages) {
    TestViewer t;
    // An entry left from before, which an Opened message without pages has to clear.
    t.viewer.page_order = {{3, 90}};
    t.thread_tx.send(ViewerMsg{ViewerMsg::Opened{}});
    drain_viewer_messages(t.viewer);
    EXPECT_EQ(t.viewer.status_text, "0 trang");
    EXPECT_TRUE(t.viewer.page_order.empty());
    EXPECT_TRUE(t.viewer.page_sizes.empty());
}

TEST(DrainViewerMessages, EachMessageInArrivalOrder) {
    TestViewer t;
    EXPECT_EQ(t.viewer.status_text, "Đang mở…");
    t.viewer.search_query = "hai";
    // The texts come before the page sizes here: the two messages do not depend on each other's
    // order.
    t.thread_tx.send(ViewerMsg{ViewerMsg::Texts{{"một", "hai ba"}}});
    t.thread_tx.send(ViewerMsg{ViewerMsg::Opened{{{612, 792}, {792, 612}}}});
    drain_viewer_messages(t.viewer);
    EXPECT_EQ(t.viewer.status_text, "2 trang");
    // Order entries number pages from 1 and hits index them from 0, so the hit on the second page
    // has index 1.
    EXPECT_EQ(t.viewer.page_order, (std::vector<PageOrderEntry>{{1, 0}, {2, 0}}));
    // A query typed while the texts were read gets its hits when they arrive.
    EXPECT_EQ(t.viewer.search_results, (std::vector<SearchHit>{{1, "hai ba… (1)"}}));
    EXPECT_FALSE(viewer_busy(t.viewer));

    t.viewer.saving = true;
    EXPECT_TRUE(viewer_busy(t.viewer));
    t.thread_tx.send(ViewerMsg{ViewerMsg::Saved{std::filesystem::path("/tmp/x/Báo cáo (đã sửa).pdf")}});
    drain_viewer_messages(t.viewer);
    EXPECT_FALSE(t.viewer.saving);
    // The status shows the file name alone, while saved_path keeps the whole path.
    EXPECT_EQ(t.viewer.status_text, "Đã lưu Báo cáo (đã sửa).pdf");
    EXPECT_EQ(t.viewer.saved_path, std::filesystem::path("/tmp/x/Báo cáo (đã sửa).pdf"));

    t.viewer.saving = true;
    // A failed save ends the saving state but leaves the path of the earlier good save. Both
    // messages go through one drain, so the status is that of the later one.
    t.thread_tx.send(ViewerMsg{ViewerMsg::Saved{std::unexpected(std::string("hỏng"))}});
    t.thread_tx.send(ViewerMsg{ViewerMsg::Failed{"không vẽ được"}});
    drain_viewer_messages(t.viewer);
    EXPECT_FALSE(t.viewer.saving);
    EXPECT_EQ(t.viewer.saved_path, std::filesystem::path("/tmp/x/Báo cáo (đã sửa).pdf"));
    EXPECT_EQ(t.viewer.status_text, "Lỗi: không vẽ được");
}

TEST(RunPdfViewer, DropsAClosedViewerAndRepaintsWhileBusy) {
    ui::Frame frame;
    auto pdf = std::make_unique<PdfViewer>();
    run_pdf_viewer(pdf, frame);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(frame.earliest_repaint, 0.12) << "the page texts are still being read";

    // An engaged but empty vector means the texts were read and there are none; only an unset
    // optional counts as still reading.
    pdf->page_texts = std::vector<std::string>{};
    ui::Frame idle;
    run_pdf_viewer(pdf, idle);
    EXPECT_FALSE(idle.earliest_repaint);

    pdf->window_open = false;
    ui::Frame closing;
    // The viewer is destroyed through the caller's own pointer, which is null afterwards.
    run_pdf_viewer(pdf, closing);
    EXPECT_EQ(pdf, nullptr);
    EXPECT_EQ(closing.earliest_repaint, 0.0) << "the next frame closes the window";
}

TEST(ViewerModeFromEnv, OnlyTheExactWords) {
    EXPECT_EQ(viewer_mode_from_env("pages"), mode_arrange);
    EXPECT_EQ(viewer_mode_from_env("draw"), mode_annotate);
    EXPECT_EQ(viewer_mode_from_env("Pages"), mode_view);
    EXPECT_EQ(viewer_mode_from_env(""), mode_view);
    // Null is what getenv gives for an unset variable, and it selects the plain view like any
    // unknown word.
    EXPECT_EQ(viewer_mode_from_env(nullptr), mode_view);
}

} // namespace
} // namespace orvi
