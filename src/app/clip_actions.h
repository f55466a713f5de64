#pragma once
// What the "Clipboard" tab's rows ask for, and doing it after the list is drawn.

#include "app/clip_entry.h"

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

// Puts an item back on the system clipboard, replacing what is there; false when nothing was
// written.
using ClipWriter = bool (*)(const ClipEntry& item);
bool copy_clip_back(const ClipEntry& item);

// A file list's paths resolved to full final paths, without those that no longer exist.
std::vector<std::string> existing_final_paths(const std::vector<std::string>& paths);

// Performs at most one of the clicks: a pin switch, else a deletion, else a copy-back.
void apply_clip_clicks(App& app, const ClipRowClicks& clicks, double t);
void apply_clip_clicks(App& app, const ClipRowClicks& clicks, double t, ClipWriter write);

} // namespace orvi
