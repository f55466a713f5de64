#pragma once
// The rules of the clipboard history: merging, received texts, limits and pins.

#include "app/clip_entry.h"

#include <string>
#include <vector>

namespace orvi {

struct App;

void add_watcher_entry(App& app, ClipEntry entry, double t);
void add_received_text(App& app, const std::string& peer, const std::string& text, double t);
void trim_history(App& app);
std::vector<ClipEntry> restore_pins(const std::vector<std::string>& pins);
void sync_pins(App& app);

} // namespace orvi
