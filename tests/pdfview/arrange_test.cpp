/*
 * Checks the page arranger without drawing it: edits to the page order first, then the arithmetic
 * that sizes and turns its thumbnails. An order is a list of page number and turn in degrees, and
 * the functions change it in place. Operations take a position in that list, not a page number,
 * which matters once pages have been moved or removed. The layout tests sit on both sides of each
 * limit, so a changed constant shows up there.
 */
#include "pdfview/arrange.h"

#include "pdfview/arranger_grid.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

using Order = std::vector<PageOrderEntry>;

// The rows use bare op values: -1 moves a page back, 1 forward, 2 turns it by 90 degrees and 9
// removes it. Other values and positions past the end must leave the order as it was.
struct OpCase {
    const char* name;
    Order before;
    std::size_t position;
    ArrangeOp op;
    Order after;
};

class ApplyArrangeOp : public ::testing::TestWithParam<OpCase> {};

TEST_P(ApplyArrangeOp, ChangesTheOrderAsAsked) {
    // A copy, because the operation edits its argument and the parameter is const.
    Order order = GetParam().before;
    apply_arrange_op(order, GetParam().position, GetParam().op);
    EXPECT_EQ(order, GetParam().after);
}

const Order three{{1, 0}, {2, 0}, {3, 0}};

// The closing lambda turns each row's name into the test's name, so names must be unique and hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyArrangeOp,
                         ::testing::Values(OpCase{"BackSwaps", three, 1, -1, {{2, 0}, {1, 0}, {3, 0}}},
                                           OpCase{"BackOnFirstDoesNothing", three, 0, -1, three},
                                           OpCase{"ForwardSwaps", three, 1, 1, {{1, 0}, {3, 0}, {2, 0}}},
                                           OpCase{"ForwardOnLastDoesNothing", three, 2, 1, three},
                                           OpCase{"Rotates", three, 2, 2, {{1, 0}, {2, 0}, {3, 90}}},
                                           OpCase{"RotationWraps", {{1, 270}}, 0, 2, {{1, 0}}},
                                           OpCase{"Removes", three, 0, 9, {{2, 0}, {3, 0}}},
                                           OpCase{"LastPageStays", {{2, 90}}, 0, 9, {{2, 90}}},
                                           OpCase{"OtherValuesDoNothing", three, 1, 3, three},
                                           OpCase{"PositionPastTheEnd", three, 3, 9, three}),
                         [](const auto& info) { return std::string(info.param.name); });

// The table's tests run under the prefix "Cases/", so this plain test can share their suite name.
TEST(ApplyArrangeOp, FourTurnsReturnToZero) {
    Order order{{1, 0}};
    for (int i = 0; i < 4; ++i)
        apply_arrange_op(order, 0, arrange_rotate);
    EXPECT_EQ(order, (Order{{1, 0}}));
}

TEST(WholeListButtons, ReverseTwiceAndRestore) {
    PdfViewer viewer;
    viewer.page_sizes = {{612, 792}, {612, 792}, {612, 792}};
    // Page 2 is missing and page 3 is turned. Reversing must keep each turn with its page, while
    // restoring rebuilds the list from page_sizes, which brings page 2 back and clears the turn.
    viewer.page_order = {{3, 90}, {1, 0}};
    reverse_page_order(viewer.page_order);
    EXPECT_EQ(viewer.page_order, (Order{{1, 0}, {3, 90}}));
    reverse_page_order(viewer.page_order);
    EXPECT_EQ(viewer.page_order, (Order{{3, 90}, {1, 0}}));
    restore_page_order(viewer);
    EXPECT_EQ(viewer.page_order, (Order{{1, 0}, {2, 0}, {3, 0}}));
}

// Two columns start at 388 and three at 572, a step of 184. At that step five start at 940 and six
// at 1124, so 1020 holds five. Even a width of 0 gives one column, so the count can be used as a
// divisor.
TEST(ArrangerColumns, ByTheAvailableWidth) {
    EXPECT_EQ(arranger_columns(0), 1u);
    EXPECT_EQ(arranger_columns(387.9f), 1u);
    EXPECT_EQ(arranger_columns(388), 2u);
    EXPECT_EQ(arranger_columns(571.9f), 2u);
    EXPECT_EQ(arranger_columns(572), 3u);
    EXPECT_EQ(arranger_columns(1020), 5u);
}

// The list is 40 narrower than the space given, then limited: 500 gives 460, 100 is raised to 300
// and 2000 is cut to 860.
TEST(PageListWidth, NeverBelow300NorAbove860) {
    EXPECT_EQ(page_list_width(100), 300);
    EXPECT_EQ(page_list_width(500), 460);
    EXPECT_EQ(page_list_width(2000), 860);
}

TEST(ThumbnailSize, TheTurnedPageFitsTheBox) {
    // The smaller of the two scales wins: 204 / 792 is about 0.258 and 170 / 612 about 0.278, so
    // the height fills the box and the width is about 158.
    ThumbnailSize upright = thumbnail_size({612, 792}, 0, 170, 204);
    EXPECT_FLOAT_EQ(upright.width, 612 * (204.0f / 792));
    EXPECT_FLOAT_EQ(upright.height, 204);
    // Turned a quarter, the page's height runs across the box.
    ThumbnailSize turned = thumbnail_size({612, 792}, 90, 170, 204);
    // Width and height are those of the page before turning, so the 170 across the box limits the
    // height here.
    EXPECT_FLOAT_EQ(turned.height, 170);
    EXPECT_FLOAT_EQ(turned.width, 612 * (170.0f / 792));
    // A page without a size gives an empty thumbnail, not a division by zero.
    ThumbnailSize empty = thumbnail_size({0, 0}, 0, 170, 204);
    EXPECT_EQ(empty.width, 0);
}

TEST(TurnedCorners, QuarterTurnClockwise) {
    // The corners are measured from the centre: the top-left (-2, -1) turns to (1, -2), and the
    // bottom-right, at index 2, goes from (2, 1) to (-1, 2).
    auto corners = turned_corners(ImVec2(0, 0), 4, 2, 90);
    // The image's top-left corner goes to the top-right on screen (y grows downwards).
    EXPECT_FLOAT_EQ(corners[0].x, 1);
    EXPECT_FLOAT_EQ(corners[0].y, -2);
    EXPECT_FLOAT_EQ(corners[2].x, -1);
    EXPECT_FLOAT_EQ(corners[2].y, 2);
    // Half a turn about (10, 10) takes the top-left offset (-2, -1) to (2, 1), giving (12, 11).
    auto half = turned_corners(ImVec2(10, 10), 4, 2, 180);
    EXPECT_FLOAT_EQ(half[0].x, 12);
    EXPECT_FLOAT_EQ(half[0].y, 11);
}

} // namespace
} // namespace orvi
