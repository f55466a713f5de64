/*
 * Draws the bar from left to right in one `ui::Row`: hex mark, wordmark mesh, a button for each
 * entry of `tab_table`, then the pin at the right end. The letters are built once as convex
 * polygons, and the mesh is made from them anew on each draw with the current opacity. Clicks act
 * straight on the caller's `tab` and `pinned`. The bar's frame padding stays pushed until the pin
 * is drawn, because the pin takes its size from it.
 */
#include "app/top_bar.h"

#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/marks.h"
#include "ui/text_style.h"
#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace orvi {

namespace {

// Each letter's points start at its own x = 0 and the offset moves them into place. The polygons
// must stay convex, because `wordmark_mesh` cuts each one into a fan from its first point; that is
// why the bent shapes are split into several quads.
std::vector<WordmarkLetter> make_wordmark() {
    std::vector<WordmarkLetter> letters;

    // O: a ring around (50, 50), outer radius 50 and inner 28, as sixteen convex quads.
    WordmarkLetter o{0, {}};
    constexpr int segments = 16;
    auto at = [](double r, double a) {
        return DesignPoint{static_cast<float>(50 + r * std::cos(a)),
                           static_cast<float>(50 + r * std::sin(a))};
    };
    // Each quad runs along the outer edge and back along the inner one. Neighbours share the angle
    // a1 = a0 of the next, so the ring closes without gaps; quad 0 spans 0 to 22.5 degrees and
    // starts at (100, 50).
    for (int i = 0; i < segments; ++i) {
        double a0 = 2 * std::numbers::pi * i / segments;
        double a1 = 2 * std::numbers::pi * (i + 1) / segments;
        o.polygons.push_back({at(50, a0), at(50, a1), at(28, a1), at(28, a0)});
    }
    letters.push_back(std::move(o));

    // r: the stem and a shoulder rising to the right, on the x-height 30..100.
    letters.push_back({116,
                       {
                           {{0, 30}, {22, 30}, {22, 100}, {0, 100}},
                           {{22, 44}, {40, 30}, {40, 52}, {22, 64}},
                           {{40, 30}, {72, 30}, {72, 50}, {40, 52}},
                       }});

    // v: two strokes meeting at the baseline.
    letters.push_back({204,
                       {
                           {{0, 30}, {22, 30}, {50, 100}, {30, 100}},
                           {{58, 30}, {80, 30}, {50, 100}, {30, 100}},
                       }});

    // i: the dot and the stem.
    letters.push_back({292,
                       {
                           {{0, 0}, {22, 0}, {22, 20}, {0, 20}},
                           {{0, 30}, {22, 30}, {22, 100}, {0, 100}},
                       }});
    return letters;
}

constexpr ui::Color pin_red{221, 46, 68, 255};

// A tab button: the current tab is bright on an accent fill with an accent outline.
bool tab_button(std::string_view label, bool selected) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, selected ? 1.0f : 0.0f);
    // The button's own fill and stroke in every state: hovering or pressing changes neither.
    ImVec4 fill = selected ? ui::straight_color(ui::Color{13, 45, 71, 71}) : ImVec4(0, 0, 0, 0);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(selected ? ui::bright_text : ui::secondary_text));
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    ImGui::PushStyleColor(ImGuiCol_Border,
                          selected ? ui::straight_color(ui::accent_outline) : ImVec4(0, 0, 0, 0));
    // ImGui::Button wants a NUL-terminated string, which a string_view does not promise.
    std::string text(label);
    bool clicked = ImGui::Button(text.c_str());
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
    return clicked;
}

} // namespace

std::span<const WordmarkLetter> wordmark_letters() {
    // Built on the first call and not changed afterwards, so the returned span stays valid for
    // later callers.
    static const std::vector<WordmarkLetter> letters = make_wordmark();
    return letters;
}

Mesh wordmark_mesh(float left, float middle, float alpha) {
    Mesh mesh;
    for (const auto& letter : wordmark_letters()) {
        for (const auto& polygon : letter.polygons) {
            // Indices count from the start of the whole mesh, so each polygon needs the position
            // of its own first vertex.
            auto first = static_cast<std::uint32_t>(mesh.vertices.size());
            for (const auto& p : polygon) {
                float x = p.x + letter.offset;
                // Faded as a whole: the mesh's colours are premultiplied, so all four channels
                // take the panel's opacity.
                Rgba c = premultiplied(ramp_color((x / 376.0f + p.y / 100.0f) * 0.5f), alpha);
                // `x` already includes the letter's offset. At 0.13 the box's 100 units of height
                // become 13 points, and starting 6.5 above `middle` centres them.
                mesh.vertices.push_back({left + 2 + x * 0.13f, middle - 6.5f + p.y * 0.13f, c});
            }
            // A quad gives the triangles (0, 1, 2) and (0, 2, 3). Writing the test as i + 1 < size
            // keeps a polygon of fewer than three points from adding any.
            for (std::uint32_t i = 1; i + 1 < polygon.size(); ++i)
                mesh.indices.insert(mesh.indices.end(), {first, first + i, first + i + 1});
        }
    }
    return mesh;
}

bool pin_toggle(bool& pinned) {
    ImGui::PushID("pin_toggle");
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14);
    // Its own fill whatever the state; the outline shows the hover as on every widget.
    ImVec4 fill = pinned ? ui::straight_color(ui::Color{14, 47, 77, 77}) : ImVec4(0, 0, 0, 0);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    ui::push_font(ui::Family::Proportional, 12);
    const ImGuiStyle& style = ImGui::GetStyle();
    float mark = ImGui::GetFontSize();
    // Depends on the frame padding in force: under the bar's (8, 4) a font size of 12 gives 28 by
    // 20, the same size `top_bar` reserves.
    ImVec2 size(mark + style.FramePadding.x * 2, mark + style.FramePadding.y * 2);
    bool clicked = false;
    {
        // The ID is taken under the same PushID as the button, so both name one item. The braces
        // end `look` right after the button.
        ui::HoverLook look(ImGui::GetID("##pin"));
        clicked = ImGui::Button("##pin", size);
    }
    ui::pop_font();
    // These refer to the last item submitted, so no other item may come between the button and
    // here.
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The slanted pushpin while pinned, the upright round pin while not.
    ui::paint_pin_mark(ImGui::GetWindowDrawList(), ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), 14,
                       pinned ? ui::PinMark::Pushpin : ui::PinMark::Round, ui::draw_color(pin_red));
    if (ImGui::IsItemHovered())
        ui::hover_text("Giữ đảo mở");
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    ImGui::PopID();
    // Flipped after drawing: the fill and the mark of this frame still show the old state, and the
    // next frame shows the new one.
    if (clicked)
        pinned = !pinned;
    return clicked;
}

void top_bar(bool& pinned, Tab& tab) {
    ImGui::PushID("top_bar");
    // The mark and the wordmark are drawn as raw shapes, which ImGui does not fade, so the style's
    // opacity is handed to them.
    float alpha = ImGui::GetStyle().Alpha;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ui::Row row(28, ImGui::GetStyle().ItemSpacing.x);

    row.item(26);
    // Read before the Dummy, which moves the cursor on; the mark is then painted over the space
    // reserved.
    ImVec2 logo = window->DC.CursorPos;
    ImGui::Dummy(ImVec2(26, 26));
    paint_hex_mark(ImGui::GetWindowDrawList(), logo, ImVec2(logo.x + 26, logo.y + 26), alpha);

    row.item(26);
    ImVec2 word = window->DC.CursorPos;
    // The width is the 2 points before the letters, 376 * 0.13 = 48.88 for the design box, and 4
    // more.
    ImGui::Dummy(ImVec2(54.88f, 26));
    add_mesh(ImGui::GetWindowDrawList(), wordmark_mesh(word.x, word.y + 13, alpha));

    // The vertical padding of 4 is where the + 8 in the heights below comes from; change them
    // together.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3, ImGui::GetStyle().ItemSpacing.y));
    ui::push_font(ui::Family::Proportional, 12.5f);
    float button_height = ImGui::GetFontSize() + 8;
    // 2 points after the wordmark, then 3 between the buttons.
    row.add_space(2);
    row.set_spacing(3);
    for (const auto& info : tab_table) {
        row.item(button_height);
        ImGui::PushID(info.id);
        // A click takes effect at once, so the buttons after this one already compare with the new
        // tab.
        if (tab_button(info.label, tab == info.id))
            tab = info.id;
        ImGui::PopID();
    }
    ui::pop_font();

    // The font is pushed only to measure: the row needs the pin's size before `pin_toggle` draws
    // it. The sums must match the ones made there.
    ui::push_font(ui::Family::Proportional, 12);
    float pin_height = ImGui::GetFontSize() + 8;
    float pin_width = ImGui::GetFontSize() + 16;
    ui::pop_font();
    row.item_right(pin_width, pin_height);
    pin_toggle(pinned);
    ImGui::PopStyleVar(2);
    ImGui::PopID();
}

} // namespace orvi
