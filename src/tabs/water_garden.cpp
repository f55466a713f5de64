#include "tabs/water_garden.h"

#include "data/panel_save.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/paint.h"
#include "ui/text_style.h"
#include "ui/widgets.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvi {

namespace {

ImU32 color(ui::Color c) {
    return ui::draw_color(c);
}

constexpr ui::Color stem_green{60, 210, 130, 255};

// ImGui 1.86 has no ellipse primitive: a convex polygon of 32 points stands in.
void fill_ellipse(ImDrawList* draw, ImVec2 centre, float rx, float ry, ImU32 col) {
    constexpr int segments = 32;
    ImVec2 points[segments];
    for (int i = 0; i < segments; ++i) {
        double angle = 2 * std::numbers::pi * i / segments;
        points[i] = ImVec2(centre.x + rx * static_cast<float>(std::cos(angle)),
                           centre.y + ry * static_cast<float>(std::sin(angle)));
    }
    draw->AddConvexPolyFilled(points, segments, col);
}

} // namespace

GardenPlant garden_plant(float g, float a, float c) {
    GardenPlant plant;
    if (g <= 0) {
        plant.seed = true;
        return plant;
    }
    float s = 110 * g + 20;
    float t = c - 6 - s;
    plant.stem_top = t;
    int n = static_cast<int>(std::ceil(6 * g));
    n = std::clamp(n, 1, 6);
    for (int i = 0; i < n; ++i) {
        float h = (1 - i / 6.0f) * 3 + 9;
        float x = i % 2 == 0 ? a - (h + 2) : a + (h + 2);
        float y = (c - 20) - i * (s - 14) / 6;
        plant.leaves.push_back({x, y, h + 3, 0.55f * h});
    }
    if (g < 1) {
        plant.bud = true;
    } else {
        for (int i = 0; i < 6; ++i) {
            double angle = i / 6.0 * 2 * std::numbers::pi;
            plant.petals.push_back({a + 11 * static_cast<float>(std::cos(angle)),
                                    t + 11 * static_cast<float>(std::sin(angle)), 8});
        }
    }
    return plant;
}

std::string_view water_stage_message(float g) {
    if (g >= 1)
        return "Cây đã nở hoa. Tuyệt lắm!";
    if (g >= 0.5f)
        return "Cây đang lớn nhanh, cố thêm chút nữa.";
    if (g > 0)
        return "Mầm đã nhú. Uống thêm nước nhé.";
    return "Uống cốc đầu tiên để gieo hạt.";
}

std::uint32_t cup_dot_count(std::uint32_t goal) {
    return std::min<std::uint32_t>(goal, 16);
}

bool cup_is_drunk(std::uint32_t i, std::uint32_t count) {
    return i < count;
}

void paint_garden(float g, std::uint32_t goal, std::uint32_t count, std::uint32_t streak, Data& data) {
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(200, 240));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float a = min.x + 100;
    float c = min.y + 240 - 60;

    ImVec2 pot[4] = {{a - 46, c}, {a + 46, c}, {a + 34, c + 52}, {a - 34, c + 52}};
    draw->AddConvexPolyFilled(pot, 4, color(ui::Color{52, 60, 90, 255}));
    draw->AddRectFilled({a - 52, c - 4}, {a + 52, c + 8}, color(ui::Color{70, 80, 118, 255}), 4);
    draw->AddRectFilled({a - 42, c - 7}, {a + 42, c - 1}, color(ui::Color{60, 42, 30, 255}), 3);

    GardenPlant plant = garden_plant(g, a, c);
    if (plant.seed) {
        draw->AddCircleFilled({a, c - 8}, 4, color(ui::Color{150, 110, 70, 255}));
    } else {
        draw->AddLine({a, c - 6}, {a, plant.stem_top}, color(stem_green), 4);
        for (const auto& leaf : plant.leaves)
            fill_ellipse(draw, {leaf.x, leaf.y}, leaf.radius_x, leaf.radius_y,
                         color(ui::Color{54, 189, 117, 230}));
        if (plant.bud)
            draw->AddCircleFilled({a, plant.stem_top}, 6, color(stem_green));
        for (std::size_t i = 0; i < plant.petals.size(); ++i)
            draw->AddCircleFilled({plant.petals[i].x, plant.petals[i].y}, plant.petals[i].radius,
                                  color(ramp_color(static_cast<float>(i) / 5)));
        if (!plant.petals.empty())
            draw->AddCircleFilled({a, plant.stem_top}, 7, color(ui::Color{255, 214, 90, 255}));
    }

    ImGui::SameLine();
    ImGui::BeginGroup();
    garden_panel(goal, count, streak, data, g);
    ImGui::EndGroup();
}

void garden_panel(std::uint32_t goal, std::uint32_t count, std::uint32_t streak, Data& data, float g) {
    ui::space(14);
    ui::push_font(ui::Family::Bold, 18);
    ImGui::TextUnformatted("Vườn uống nước");
    ui::pop_font();
    ui::colored_text(fmt::format("{} / {} cốc hôm nay", count, goal), ui::secondary_text);
    ui::space(6);

    ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(260, 22));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float middle = min.y + 11;
    for (std::uint32_t i = 0; i < cup_dot_count(goal); ++i) {
        ImVec2 centre(min.x + 9 + 20 * static_cast<float>(i), middle);
        if (cup_is_drunk(i, count))
            draw->AddCircleFilled(centre, 7,
                                  color(ramp_color(static_cast<float>(i) / static_cast<float>(goal) * 0.5f)));
        else
            draw->AddCircle(centre, 7, color(ui::Color{40, 40, 40, 40}), 0, 1.5f);
    }

    ui::space(10);
    water_buttons(data, count);
    ui::space(10);
    water_goal(data);
    ui::colored_text(fmt::format("Chuỗi ngày đủ nước: {} ngày", streak), ui::secondary_text);
    ui::space(6);
    std::string_view message = water_stage_message(g);
    ImGui::TextUnformatted(message.data(), message.data() + message.size());
}

void water_buttons(Data& data, std::uint32_t count) {
    ImGui::PushID("water_buttons");
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 18);
    // Its blue fill stays while hovered and pressed.
    const ImVec4 blue = ui::straight_color(ui::Color{41, 121, 255, 255});
    ImGui::PushStyleColor(ImGuiCol_Button, blue);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, blue);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, blue);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(ui::Color{255, 255, 255, 255}));
    ui::push_font(ui::Family::Bold, 14);
    ImVec2 drink_size = ui::button_size("+ Uống một cốc");
    bool drink = false;
    {
        ui::HoverLook look(ImGui::GetID("+ Uống một cốc"));
        drink = ImGui::Button("+ Uống một cốc",
                              ImVec2(std::max(150.0f, drink_size.x), std::max(36.0f, drink_size.y)));
    }
    ui::pop_font();
    ImGui::PopStyleColor(4);
    if (drink) {
        if (data.water.count < UINT32_MAX)
            ++data.water.count;
        save_panel_change(data);
    }

    ImGui::SameLine();
    ImGui::BeginDisabled(count == 0);
    ui::push_text_style(ui::TextStyle::Button);
    ImVec2 minus_size = ui::button_size("−");
    ui::pop_font();
    bool minus = ui::button("−", ImVec2(std::max(36.0f, minus_size.x), std::max(36.0f, minus_size.y)));
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    // The live count can only be below the copy when "+" was not the cause; never go below 0.
    if (minus && data.water.count > 0) {
        --data.water.count;
        save_panel_change(data);
    }
    ImGui::PopID();
}

void water_goal(Data& data) {
    ImGui::PushID("water_goal");
    ImGui::AlignTextToFramePadding();
    ui::colored_text("Mục tiêu", ui::secondary_text);
    ImGui::SameLine();
    int goal = static_cast<int>(std::clamp<std::uint32_t>(data.water.goal, 1, 16));
    int edited = goal;
    ImGui::SetNextItemWidth(90);
    {
        ui::HoverLook look(ImGui::GetID("##goal"));
        ImGui::DragInt("##goal", &edited, 0.1f, 1, 16, "%d cốc", ImGuiSliderFlags_AlwaysClamp);
    }
    edited = std::clamp(edited, 1, 16);
    if (edited != goal) {
        data.water.goal = static_cast<std::uint32_t>(edited);
        save_panel_change(data);
    }
    ImGui::PopID();
}

} // namespace orvi
