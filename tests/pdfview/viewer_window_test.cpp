// The viewer window's content drawn in a headless GUI context: the first frame's focus, the close
// request, the pages each mode asks the render thread for, and the search panel's rules.

#include "pdfview/viewer_window.h"

#include "pdfview/annotation_tools.h"
#include "pdfview/search_panel.h"
#include "support/imgui_headless.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvi {
namespace {

// A viewer of forty pages set up by hand, with the test holding the render thread's end of the
// request channel. Nobody answers, so a page that was asked for stays outstanding and no texture
// ever arrives.
class ViewerWindow : public ::testing::Test {
protected:
    ViewerWindow() {
        auto requests = make_channel<std::uint32_t>();
        viewer.render_tx = std::move(requests.sender);
        render_rx = std::move(requests.receiver);
        for (int i = 0; i < 40; ++i)
            viewer.page_sizes.push_back({612, 792});
        // Page numbers in the order start at 1, while visible_pages, requests and scroll_to use
        // indices from 0.
        for (std::uint32_t p = 1; p <= 40; ++p)
            viewer.page_order.push_back({p, 0});
    }
    ui::Frame draw() {
        // Each call starts with a new Frame, so the commands it returns are those of this frame
        // alone; scroll positions live on in gui.
        ui::Frame frame;
        gui.frame([&] { pdf_viewer_window(viewer, frame); });
        return frame;
    }
    std::vector<std::uint32_t> requests() {
        std::vector<std::uint32_t> out;
        // Takes everything that is waiting, so the next call shows only what later frames asked
        // for.
        while (auto r = render_rx.try_recv())
            out.push_back(*r.value);
        return out;
    }

    // Declared first, so the GUI context is destroyed after the viewer.
    testing::HeadlessImGui gui{ImVec2(1020, 780)};
    PdfViewer viewer;
    Receiver<std::uint32_t> render_rx;
};

TEST_F(ViewerWindow, FocusOnTheFirstFrameOnlyAndCloseOnRequest) {
    ui::Frame first = draw();
    EXPECT_TRUE(first.commands.focus);
    // This flag is what keeps the second frame from asking for the focus again.
    EXPECT_TRUE(viewer.focused);
    ui::Frame second = draw();
    EXPECT_FALSE(second.commands.focus);
    EXPECT_TRUE(viewer.window_open);

    ui::Frame closing;
    // The request is input to the frame, so it is set before drawing; the window answers by
    // clearing window_open.
    closing.close_requested = true;
    gui.frame([&] { pdf_viewer_window(viewer, closing); });
    EXPECT_FALSE(viewer.window_open);
}

TEST_F(ViewerWindow, ThePageListAsksOnlyForPagesNearTheView) {
    draw();
    // A 1020 × 780 window shows the first page and part of the second; the next is within one
    // page height of the view.
    ASSERT_FALSE(viewer.visible_pages.empty());
    EXPECT_EQ(viewer.visible_pages.front(), 0u);
    EXPECT_LE(viewer.visible_pages.size(), 4u);
    auto asked = requests();
    // Nothing is cached yet, so each visible page is requested, in the order in which it is drawn.
    EXPECT_EQ(asked, viewer.visible_pages);
    draw();
    EXPECT_TRUE(requests().empty()) << "a page is asked for once until it arrives";
}

TEST_F(ViewerWindow, AScrollTargetBringsItsPageIntoTheList) {
    draw();
    viewer.scroll_to = 30;
    // This frame only takes the target. ImGui applies a new scroll position in the following
    // frame, hence the third draw before visible_pages is checked.
    draw();
    EXPECT_FALSE(viewer.scroll_to) << "the page list took the target";
    draw();
    EXPECT_TRUE(std::find(viewer.visible_pages.begin(), viewer.visible_pages.end(), 30u) !=
                viewer.visible_pages.end());
    EXPECT_FALSE(std::find(viewer.visible_pages.begin(), viewer.visible_pages.end(), 0u) !=
                 viewer.visible_pages.end());
}

TEST_F(ViewerWindow, AScrollTargetOnARemovedPageStays) {
    // Position 5 holds page number 6, which is index 5, so the target below has no entry left to
    // scroll to.
    viewer.page_order.erase(viewer.page_order.begin() + 5);
    viewer.scroll_to = 5;
    draw();
    EXPECT_EQ(viewer.scroll_to, 5u);
}

TEST_F(ViewerWindow, TheArrangerAsksForTheThumbnailsInView) {
    viewer.viewer_mode = mode_arrange;
    draw();
    // Five columns at this width; two rows and part of a third are in view.
    EXPECT_GE(viewer.visible_pages.size(), 10u);
    // Two full rows of five make 10 thumbnails and three make 15.
    EXPECT_LE(viewer.visible_pages.size(), 15u);
    EXPECT_EQ(requests().size(), viewer.visible_pages.size());
}

TEST_F(ViewerWindow, OnlyTheStatusWhileNoPageIsKnown) {
    viewer.page_sizes.clear();
    // A mark that drawing pages would overwrite; it is still there afterwards, so the page list
    // did not run.
    viewer.visible_pages = {7};
    draw();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(viewer.visible_pages, std::vector<std::uint32_t>{7}) << "kept while only the status shows";
}

TEST(SearchPanel, ShownInViewModeWithAQueryOrHits) {
    PdfViewer viewer;
    EXPECT_FALSE(search_panel_shown(viewer));
    viewer.search_query = "  ";
    EXPECT_TRUE(search_panel_shown(viewer)) << "a query of blanks shows the panel with a count of 0";
    viewer.viewer_mode = mode_arrange;
    EXPECT_FALSE(search_panel_shown(viewer));
    viewer.viewer_mode = mode_view;
    viewer.search_query.clear();
    EXPECT_FALSE(search_panel_shown(viewer));
    // Hits alone are enough to show the panel, even with the query cleared.
    viewer.search_results = {{0, "x"}};
    EXPECT_TRUE(search_panel_shown(viewer));
}

TEST(SearchPanel, NoTextLayer) {
    EXPECT_TRUE(no_text_layer({}));
    // U+3000 is the ideographic space, so blanks beyond ASCII count as no text.
    EXPECT_TRUE(no_text_layer(std::vector<std::string>{" \n", "\u3000\t"}));
    // One page with a letter is enough for a text layer.
    EXPECT_FALSE(no_text_layer(std::vector<std::string>{" ", "a"}));
}

TEST(ViewerMode, ChangingItClosesTheTextBoxOnly) {
    PdfViewer viewer;
    viewer.text_draft = TextDraft{0.1f, 0.2f, 1, "chưa đặt"};
    // A pen stroke in progress survives the change of mode, unlike the text draft.
    viewer.stroke = PenStroke{1, {{0, 0}}};
    viewer.search_query = "a";
    set_viewer_mode(viewer, mode_arrange);
    EXPECT_EQ(viewer.viewer_mode, mode_arrange);
    EXPECT_FALSE(viewer.text_draft);
    EXPECT_TRUE(viewer.stroke);
    EXPECT_EQ(viewer.search_query, "a");
}

TEST(UndoLastAnnotation, RemovesTheLastMarkOfTheLastPage) {
    PdfViewer viewer;
    Annotation mark{Annotation::Highlight{0, 0, 1, 1, annotation_colors[0]}};
    viewer.annotations[2] = {mark, mark};
    viewer.annotations[5] = {mark};
    // The newest entry is at the back: the first undo takes a mark from page 2 and the second
    // takes one from page 5, leaving one 2 on the stack.
    viewer.undo_pages = {2, 5, 2};
    undo_last_annotation(viewer);
    EXPECT_EQ(viewer.annotations[2].size(), 1u);
    undo_last_annotation(viewer);
    EXPECT_TRUE(viewer.annotations.at(5).empty()) << "the page's entry stays, empty";
    // A page number without marks only leaves the stack.
    viewer.undo_pages = {9};
    undo_last_annotation(viewer);
    EXPECT_TRUE(viewer.undo_pages.empty());
    // Looking up the page must not create an entry for it, as operator[] on the map would.
    EXPECT_FALSE(viewer.annotations.contains(9));
    // With the stack empty this call has nothing to take and must simply return.
    undo_last_annotation(viewer);
}

} // namespace
} // namespace orvi
