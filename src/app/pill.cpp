/*
 * Sizes, animates and paints the pill. pill_target picks a size from the app's state, animate_pill
 * pulls the two springs held in App towards it, and paint_pill works from the springs' current
 * values, so the content shown follows the animation rather than the state alone. Painting, window
 * region and outline share one geometry, centred by pill_x0 with the top edge at 6 points, so a
 * change to that offset has to reach all three.
 */
#include "app/pill.h"

#include "app/app.h"
#include "app/expanded_content.h"
#include "base/text.h"
#include "sys/local_time.h"
#include "ui/paint.h"
#include "ui/text_style.h"
#include "ui/widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace orvi {

namespace {

// With unit mass the damping ratio is c / (2·√k) = 28.85 / 38.99 ≈ 0.74; being below 1, it lets
// the pill overshoot a little before it settles.
constexpr float spring_k = 380;
constexpr float spring_c = 28.850513f;

ImU32 faded(Rgba c, float o) {
    return ui::straight_color_u32(premultiplied(c, o));
}

enum class Align { Left, Right, Centre };

void paint_text(ImDrawList* painter, ui::Family family, float size, float x, float cy, Align align,
                ImU32 color, const std::string& text) {
    ImFont* font = ui::font_for(family, size);
    if (!font)
        return;
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
    float left = x;
    if (align == Align::Right)
        left = x - extent.x;
    else if (align == Align::Centre)
        left = x - extent.x / 2;
    painter->AddText(font, size, ImVec2(left, cy - extent.y / 2), color, text.c_str());
}

void paint_compact(App& app, ImDrawList* painter, const std::optional<NowPlaying>& now_playing, float x0,
                   float x1, float h, float cy, float a) {
    painter->PushClipRect(ImVec2(x0 + 2, 8), ImVec2(x1 - 2, h + 4), true);
    paint_hex_mark(painter, ImVec2(x0 + 11, cy - 11), ImVec2(x0 + 33, cy + 11), a);
    if (app.notice) {
        painter->AddCircleFilled(ImVec2(x0 + 50, cy), 8, faded({40, 200, 120, 255}, a), 24);
        paint_text(painter, ui::Family::Bold, 11, x0 + 50, cy, Align::Centre, faded({0, 0, 0, 255}, a), "✓");
        paint_text(painter, ui::Family::Bold, 13.5f, x0 + 66, cy, Align::Left, faded({236, 240, 250, 255}, a),
                   app.notice->title);
        paint_text(painter, ui::Family::Proportional, 12.5f, x1 - 18, cy, Align::Right,
                   faded({140, 150, 175, 255}, a), app.notice->body);
    } else {
        LocalTime now = local_now();
        paint_text(painter, ui::Family::Bold, 13.5f, x1 - 16, cy, Align::Right,
                   faded({236, 240, 250, 255}, a), fmt::format("{:02}:{:02}", now.hour, now.minute));
        if (now_playing && now_playing->playing) {
            constexpr float heights[3] = {7, 12, 9};
            for (int i = 0; i < 3; ++i) {
                Rgba c = ramp_color(0.5f * i);
                // Colour channels times a, alpha 255 × a: the premultiplied bar colour.
                Rgba bar = premultiplied(Rgba{c.r, c.g, c.b, 255}, a);
                float cx = x0 + 44 + 4.5f * i;
                painter->AddRectFilled(ImVec2(cx - 1.25f, cy - heights[i] / 2),
                                       ImVec2(cx + 1.25f, cy + heights[i] / 2), ui::straight_color_u32(bar),
                                       1);
            }
            paint_text(painter, ui::Family::Proportional, 12.5f, x0 + 60, cy, Align::Left,
                       faded({236, 240, 250, 255}, a), ellipsize(now_playing->title, 26));
        }
    }
    painter->PopClipRect();
}

// Fades the panel in over the last 45 % of the growth: e = 0.55 gives 0, 0.775 gives 0.5 and 1
// gives 1.
void open_expanded_area(App& app, const std::optional<NowPlaying>& now_playing, double t, float x0, float x1,
                        float h, float e) {
    float fade = std::clamp((e - 0.55f) / 0.45f, 0.0f, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * fade);
    ImGui::SetCursorScreenPos(ImVec2(x0 + 16, 18));
    // Held to at least 1 because ImGui reads a zero or negative child size as "fill the remaining
    // space".
    ImVec2 size(std::max(1.0f, x1 - 16 - (x0 + 16)), std::max(1.0f, h - 6 - 18));
    // Hover texts stay on the pill, clear of its rounded corners.
    float corner = 2 + 0.3f * pill_corner_radius(h);
    // A corner point inset by r·(1 − 1/√2) ≈ 0.29·r lies on the arc, hence the 0.3; radius 24
    // gives 2 + 7.2 = 9.2 points.
    ui::set_hover_text_area(ImVec2(x0 + corner, 8), ImVec2(x1 - corner, h + 6 - corner));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::BeginChild("##island_content", size, false,
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                              ImGuiWindowFlags_NoScrollWithMouse)) {
        // Passing false replaces the child's clip rectangle instead of intersecting it, so content
        // may draw past the child's edges, up to 2 points from the pill's.
        ImGui::PushClipRect(ImVec2(x0 + 2, 8), ImVec2(x1 - 2, h + 4), false);
        island_expanded_content(app, now_playing, t);
        ImGui::PopClipRect();
    }
    // ImGui requires EndChild even when BeginChild returned false.
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

} // namespace

// Takes two half steps, updating velocity before value (semi-implicit Euler). From rest at 196
// towards 290 with dt = 1/60, the first half step gives velocity 380·94/120 ≈ 298 and value ≈
// 198.5.
bool spring_step(Spring& s, float target, float dt) {
    float half = dt / 2;
    for (int i = 0; i < 2; ++i) {
        s.velocity += (spring_k * (target - s.value) - spring_c * s.velocity) * half;
        s.value += s.velocity * half;
    }
    // Both tests are needed: a spring shooting through its target is near it but still fast.
    // Snapping to the exact target keeps later calls returning false until the target changes.
    if (std::fabs(s.velocity) < 1 && std::fabs(target - s.value) < 0.3f) {
        s.value = target;
        s.velocity = 0;
        return false;
    }
    return true;
}

// The order sets the priority: a notice lifts the dot to a larger form, but leaves an expanded
// pill at its full size.
PillSize pill_target(const App& app, const std::optional<NowPlaying>& now_playing) {
    if (app.dot && !app.notice)
        return {24, 24};
    if (app.expanded)
        return {624, 410};
    if (app.notice)
        return {300, 44};
    if (now_playing && now_playing->playing)
        return {290, 36};
    return {196, 36};
}

float pill_opacity(const App& app) {
    if (!app.dot)
        return 1.0f;
    return app.notice ? 0.85f : 0.4f;
}

std::uint8_t pill_corner_radius(float h) {
    float r = std::round(std::min(h / 2, 24.0f));
    // Written as a negation so that NaN also ends up as 0.
    if (!(r > 0))
        return 0;
    return static_cast<std::uint8_t>(std::min(r, 255.0f));
}

// The checks come before the cast because converting NaN or an out-of-range double to an integer
// is undefined.
std::int32_t to_i32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483520.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Adds a 1-point margin and rounds outwards, so fractional scales don't shave the edges: 196 × 36
// at p = 1.5 gives 346, 7, 644, 65.
WindowRegion pill_region(float w, float h, float p) {
    float x0 = pill_x0(w), x1 = x0 + w;
    return WindowRegion{to_i32(std::floor((x0 - 1) * p)), to_i32(std::floor(5 * p)),
                        to_i32(std::ceil((x1 + 1) * p)), to_i32(std::ceil((h + 7) * p))};
}

sys::RoundedOutline pill_outline(float w, float h, float p) {
    float x0 = pill_x0(w), x1 = x0 + w;
    auto px = [p](float points) { return to_i32(std::round(points * p)); };
    return {px(x0), px(6), px(x1), px(h + 6), px(pill_corner_radius(h))};
}

bool animate_pill(App& app, const std::optional<NowPlaying>& now_playing, float dt) {
    PillSize target = pill_target(app, now_playing);
    // Both springs step before the results are combined; calling them inside the || would freeze
    // the height while the width moves.
    bool moving_w = spring_step(app.pill_w, target.w, dt);
    bool moving_h = spring_step(app.pill_h, target.h, dt);
    return moving_w || moving_h;
}

void paint_pill(App& app, ImDrawList* painter, const std::optional<NowPlaying>& now_playing, double t) {
    float w = app.pill_w.value, h = app.pill_h.value;
    float x0 = pill_x0(w), x1 = x0 + w, cy = h / 2 + 6;
    float op = pill_opacity(app);
    float radius = pill_corner_radius(h);

    painter->AddRectFilled(ImVec2(x0, 6), ImVec2(x1, h + 6), faded({7, 9, 16, 255}, op), radius);
    // A 1-point stroke inside the rectangle: the path runs half a point in from the edge.
    painter->AddRect(ImVec2(x0 + 0.5f, 6.5f), ImVec2(x1 - 0.5f, h + 5.5f), faded({19, 36, 70, 70}, op),
                     radius, ImDrawFlags_RoundCornersAll, 1.0f);

    // Tests the animated width, not app.dot, so a shrinking pill keeps its compact content until
    // it is nearly a dot.
    if (w < 60 && !app.notice) {
        float cx = (x0 + x1) / 2;
        paint_hex_mark(painter, ImVec2(cx - 8, cy - 8), ImVec2(cx + 8, cy + 8), op + 0.1f);
        return;
    }
    // Growth measured by height, 0 at 36 points and 1 at 410. While expanded, compact content
    // fades out by e = 0.2 (h ≈ 111), the panel starts after 0.55 (h ≈ 242), and only the
    // background shows between.
    float e = std::clamp((h - 36) / 374, 0.0f, 1.0f);
    if (app.expanded && e > 0.55f) {
        open_expanded_area(app, now_playing, t, x0, x1, h, e);
        return;
    }
    if (app.expanded && e >= 0.2f)
        return;
    float f = app.expanded ? 1 - e / 0.2f : 1;
    // Keeps the compact content readable while the pill shrinks into the dot, whose background is
    // already at 0.4.
    float a = std::max(op, 0.85f) * f;
    paint_compact(app, painter, now_playing, x0, x1, h, cy, a);
}

} // namespace orvi
