#include "tabs/quick_launch.h"

#include "sys/launch.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/paint.h"
#include "ui/text_style.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvi {

std::array<ToolTile, 8> tool_tile_table() {
    return {{
        {"Chụp vùng", "PrtScn", 1},
        {"Quay màn hình", "Snipping Tool", 2},
        {"Downloads", "Thư mục tải về", 3},
        {"Máy tính", "Calculator", 4},
        {"Task Manager", "Tiến trình", 5},
        {"Âm thanh", "Cài đặt", 6},
        {"Thùng rác", "Recycle Bin", 7},
        {"Khoá máy", "Win + L", 8},
    }};
}

float tool_tile_cell_width(float available_width) {
    return std::max(0.0f, std::floor((available_width - 24) / 4));
}

void tool_tile_body(const ToolTile &tile, std::size_t column) {
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(20, 4));
    Rgba bar = ramp_color(static_cast<float>(column) / 3);
    ImGui::GetWindowDrawList()->AddRectFilled(min, ImVec2(min.x + 20, min.y + 4), ui::draw_color(bar), 2);
    // Narrow tiles wrap their texts rather than widen.
    ui::push_font(ui::Family::Bold, 13.5f);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(tile.label.data(), tile.label.data() + tile.label.size());
    ImGui::PopTextWrapPos();
    ui::pop_font();
    ui::colored_text(tile.hint, ui::secondary_text, true);
}

void tool_tile(const ToolTile &tile, std::size_t column, float) {
    tool_tile_body(tile, column);
}

int tool_tiles(std::span<const ToolTile> row, float cell_width) {
    int clicked_tool = 0;
    ImGui::BeginGroup();
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0)
            ImGui::SameLine();
        ImGui::PushID(row[c].tool);
        ImRect rect;
        {
            ui::StyledFrame frame(ui::FrameStyle::ToolTile,
                            {.width = std::max(1.0f, cell_width - 20), .min_height = 44});
            tool_tile(row[c], c, cell_width);
            rect = frame.end();
        }
        ui::FrameClick click = ui::frame_click(rect, "tile");
        if (click.hovered)
            ImGui::GetWindowDrawList()->AddRect(rect.Min, rect.Max, ui::draw_color(ui::accent_outline), 12, 0,
                                                1);
        if (click.clicked) {
            sys::launch_tool(row[c].tool);
            clicked_tool = row[c].tool;
        }
        ImGui::PopID();
    }
    ImGui::EndGroup();
    return clicked_tool;
}

void quick_launch_tiles() {
    float cell = tool_tile_cell_width(ui::available_width());
    auto tiles = tool_tile_table();
    for (std::size_t first = 0; first < tiles.size(); first += tiles_per_row) {
        std::size_t n = std::min(tiles_per_row, tiles.size() - first);
        tool_tiles(std::span<const ToolTile>(tiles).subspan(first, n), cell);
        ui::space(4);
    }
}

} // namespace orvi
