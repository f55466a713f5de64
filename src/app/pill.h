#pragma once
// The pill: its target size in each state, the spring that animates it, the window region cut to
// it, and its painting (compact forms, the dot, the fade into the expanded panel).

#include "app/spring.h"
#include "media/now_playing.h"
#include "sys/window.h"

#include <imgui.h>

#include <cstdint>
#include <optional>

namespace orvi {

struct App;
struct WindowRegion;

inline constexpr float island_width = 660;  // points
inline constexpr float island_height = 440; // points

// Advances the spring by dt towards target; true while it is still moving.
bool spring_step(Spring& spring, float target, float dt);

struct PillSize {
    float w, h;
    bool operator==(const PillSize&) const = default;
};
PillSize pill_target(const App& app, const std::optional<NowPlaying>& now_playing);

// 1.0; in the dot 0.85 with a notice and 0.4 without.
float pill_opacity(const App& app);

// round(min(h / 2, 24)) as the painter's whole-point radius.
std::uint8_t pill_corner_radius(float h);

// The pill's horizontal extent for width w.
inline float pill_x0(float w) {
    return (island_width - w) / 2;
}

// A float to a signed 32-bit integer by truncation: NaN → 0, beyond the range → the nearest end.
std::int32_t to_i32(double v);

// The window region in pixels for a pill of w × h at p pixels per point (not hidden).
WindowRegion pill_region(float w, float h, float p);

// The pill's own rounded outline in pixels, the shape the window takes where the desktop cannot
// show transparent pixels.
sys::RoundedOutline pill_outline(float w, float h, float p);

// Frame step 21: target, springs, and an immediate repaint while a spring moves (returned).
bool animate_pill(App& app, const std::optional<NowPlaying>& now_playing, float dt);

// Frame step 23's painting, on `painter`; opens the expanded content area when it is time.
void paint_pill(App& app, ImDrawList* painter, const std::optional<NowPlaying>& now_playing, double t);

} // namespace orvi
