#pragma once
// What the "Clipboard" tab's rows ask for, and doing it after the list is drawn.

#include "clipboard/clip_copy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

struct App;

// Item ids clicked in one frame.
struct ClipRowClicks {
    std::optional<std::uint64_t> pin;    // "★"
    std::optional<std::uint64_t> remove; // "✕"
    std::optional<std::uint64_t> copy;   // the row itself
};

// Performs at most one of the clicks: a pin switch, else a deletion, else a copy-back.
void apply_clip_clicks(App& app, const ClipRowClicks& clicks, double t);
void apply_clip_clicks(App& app, const ClipRowClicks& clicks, double t, ClipWriter write);

} // namespace orvi
