// The PDF viewer in the whole program: ORVI_PDF opens its own window in each mode; the search
// shows its hits and a hit brings its page to the top; the arranger's buttons reorder and turn
// the thumbnails; closing the window drops the viewer while the island runs on.

#include "integration/viewer_program.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace orvi::testing {
namespace {

constexpr int page_count = 12;

// Page k (1-based) filled edge to edge with its own colour, with the text "Trang k mau".
Rgb page_color(int k) {
    return {(k * 67) % 200 + 40, (k * 131) % 200 + 40, (k * 29) % 200 + 40};
}

std::filesystem::path write_coloured_pdf(const std::filesystem::path& path) {
    std::vector<std::string> contents;
    for (int k = 1; k <= page_count; ++k) {
        Rgb c = page_color(k);
        contents.push_back(fmt::format("{:.4f} {:.4f} {:.4f} rg 0 0 612 792 re f "
                                       "0 g BT /F1 24 Tf 72 700 Td (Trang {} mau) Tj ET\n",
                                       c.r / 255.0, c.g / 255.0, c.b / 255.0, k));
    }
    return write_test_pdf(path, contents);
}

class ViewerProgram : public ViewerWindowProgram {
protected:
    // Starts the program on the coloured PDF in `mode` and waits for the viewer's window.
    void start_viewer(const std::string& mode) {
        start_viewer_on(write_coloured_pdf(home / "màu.pdf"), mode);
    }
};

TEST_F(ViewerProgram, ViewModeSearchesAndAHitBringsItsPageToTheTop) {
    start_viewer("");
    EXPECT_EQ(origin.right - origin.left, 1020);
    EXPECT_EQ(origin.bottom - origin.top, 780);
    ASSERT_TRUE(wait_for_pixel(page_list_centre_x, 300, page_color(1), "view")) << "page 1 is not shown";
    WindowPicture first = picture("view");
    EXPECT_TRUE(near(first.at(5, 20), toolbar_fill)) << describe(first.at(5, 20));
    EXPECT_TRUE(near(first.at(30, 600), page_area_fill)) << describe(first.at(30, 600));

    // The search field, right of the mode tabs.
    click_in_viewer(360, 19);
    type("trang 9");
    Rgb seen;
    ASSERT_TRUE(wait_for_pixel(30, 600, search_fill, "view-search", &seen))
        << "the hits panel did not open: " << describe(seen);
    // One hit, page 9: its button is the first of the panel's list.
    click_in_viewer(130, 95);
    EXPECT_TRUE(wait_for_pixel(page_list_centre_x, page_area_top + 40, page_color(9), "view-hit", &seen))
        << "page 9 did not come to the top: " << describe(seen);
}

TEST_F(ViewerProgram, AnnotateModeShowsItsTools) {
    start_viewer("draw");
    ASSERT_TRUE(wait_for_pixel(page_list_centre_x, 300, page_color(1), "draw"));
    WindowPicture p = picture("draw");
    // The first swatch, red, somewhere right of the tools.
    bool red = false;
    for (int px = 250; px < 500 && !red; ++px)
        red = near(p.at(px, 19), first_mark_color, 6);
    EXPECT_TRUE(red) << "no red swatch in the toolbar";
}

TEST_F(ViewerProgram, ArrangerButtonsReorderAndTurnThumbnails) {
    start_viewer("pages");
    // The first cell's thumbnail box: 170 × 204 at (27, 57); its buttons under the label.
    constexpr int box_centre_x = 112, box_centre_y = 159, box_top_y = 62;
    ASSERT_TRUE(wait_for_pixel(box_centre_x, box_centre_y, page_color(1), "pages"));
    WindowPicture p = picture("pages");
    // The second cell shows page 2.
    EXPECT_TRUE(near(p.at(box_centre_x + 192, box_centre_y), page_color(2)))
        << describe(p.at(box_centre_x + 192, box_centre_y));

    click_in_viewer(55, 294); // "▶" of the first cell
    Rgb seen;
    EXPECT_TRUE(wait_for_pixel(box_centre_x, box_centre_y, page_color(2), "pages-moved", &seen))
        << "the first cell does not show page 2: " << describe(seen);

    click_in_viewer(75, 294); // "⟳": the page lies across the box now, leaving its top empty
    EXPECT_TRUE(wait_for_pixel(box_centre_x, box_top_y, cell_fill, "pages-turned", &seen)) << describe(seen);
    WindowPicture turned = picture("pages-turned");
    EXPECT_TRUE(near(turned.at(box_centre_x, box_centre_y), page_color(2)));
}

TEST_F(ViewerProgram, ClosingTheWindowDropsTheViewer) {
    start_viewer("");
    ASSERT_TRUE(wait_for_pixel(page_list_centre_x, 300, page_color(1), "close"));
    ask_to_close();
    EXPECT_TRUE(wait_until([&] { return windows_titled(x.get(), title).empty(); }, 20s))
        << "the viewer window stayed";
    EXPECT_TRUE(island->running()) << island->err();
    EXPECT_EQ(x.windows_named("Orvi Island").size(), 1u);
}

} // namespace
} // namespace orvi::testing
