#pragma once
// The quick-launch tiles of the "Công cụ" tab: eight tiles, four to a row, each starting a tool.

#include <array>
#include <span>
#include <string_view>

namespace orvi {

struct ToolTile {
    std::string_view label; // bold
    std::string_view hint;  // below it, secondary
    int tool = 0;           // the action: sys::launch_tool(tool)
};

inline constexpr std::size_t tiles_per_row = 4;

// The eight tiles, in order.
std::array<ToolTile, 8> tool_tile_table();

// floor((available width − 24) / 4), never negative.
float tool_tile_cell_width(float available_width);

// One row of up to four tiles; a click on a tile runs its action. Returns the clicked tool or 0.
int tool_tiles(std::span<const ToolTile> row, float cell_width);
// The frame body of one tile and its content.
void tool_tile(const ToolTile &tile, std::size_t column, float cell_width);
void tool_tile_body(const ToolTile &tile, std::size_t column);

// All rows, each followed by 4 points of space.
void quick_launch_tiles();

} // namespace orvi
