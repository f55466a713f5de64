#pragma once
// The "Vườn" tab: the plant in its pot, the day's cups, the count buttons and the goal editor.

#include "data/data.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvi {

// The plant for growth g, in canvas coordinates around the pot's centre a and soil line c.
struct GardenCircle {
    float x = 0, y = 0, radius = 0;
};
struct GardenLeaf {
    float x = 0, y = 0, radius_x = 0, radius_y = 0;
};
struct GardenPlant {
    bool seed = false;  // g ≤ 0: only the seed
    float stem_top = 0; // y of the stem's top (g > 0)
    std::vector<GardenLeaf> leaves;
    bool bud = false;                 // 0 < g < 1
    std::vector<GardenCircle> petals; // g ≥ 1: six petals around the heart
};
GardenPlant garden_plant(float g, float a, float c);

// The message under the plant for growth g.
std::string_view water_stage_message(float g);

// Dots drawn for a goal (at most 16), and whether dot i stands for a cup drunk.
std::uint32_t cup_dot_count(std::uint32_t goal);
bool cup_is_drunk(std::uint32_t i, std::uint32_t count);

// The blocks. Copies of goal, count and streak come from the start of the tab's drawing; the
// buttons and the goal editor write the live record in `data` and save.
void paint_garden(float g, std::uint32_t goal, std::uint32_t count, std::uint32_t streak, Data &data);
void garden_panel(std::uint32_t goal, std::uint32_t count, std::uint32_t streak, Data &data, float g);
void water_buttons(Data &data, std::uint32_t count);
void water_goal(Data &data);

} // namespace orvi
