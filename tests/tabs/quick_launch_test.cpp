/*
 * Pins the fixed table of tool tiles and the width rule of the four-column grid that holds them.
 */
#include "tabs/quick_launch.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(ToolTiles, TheEightTilesInOrder) {
    struct Expected {
        const char *label, *hint;
    } expected[] = {
        {"Chụp vùng", "PrtScn"},         {"Quay màn hình", "Snipping Tool"},
        {"Downloads", "Thư mục tải về"}, {"Máy tính", "Calculator"},
        {"Task Manager", "Tiến trình"},  {"Âm thanh", "Cài đặt"},
        {"Thùng rác", "Recycle Bin"},    {"Khoá máy", "Win + L"},
    };
    auto tiles = tool_tile_table();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].label, expected[i].label);
        EXPECT_EQ(tiles[i].hint, expected[i].hint);
        // Tool numbers count from 1 in table order, so moving a tile also changes its number.
        EXPECT_EQ(tiles[i].tool, static_cast<int>(i) + 1);
    }
}

TEST(ToolTiles, CellWidthIsAQuarterOfTheRoomLessTheGaps) {
    // The gaps take 24 in all: (596 - 24) / 4 = 143. At 597 the 143.25 is floored, and at 10 the
    // negative room becomes 0.
    EXPECT_FLOAT_EQ(tool_tile_cell_width(596), 143);
    EXPECT_FLOAT_EQ(tool_tile_cell_width(597), 143);
    EXPECT_FLOAT_EQ(tool_tile_cell_width(600), 144);
    EXPECT_FLOAT_EQ(tool_tile_cell_width(100), 19);
    EXPECT_FLOAT_EQ(tool_tile_cell_width(10), 0);
}

} // namespace
} // namespace orvi
