#include "app/clip_history.h"

#include "app/app.h"

namespace orvi {

// Placeholder until the clipboard history lands.
void add_watcher_entry(App& app, ClipEntry entry, double) { app.clips.insert(app.clips.begin(), std::move(entry)); }
void add_received_text(App&, const std::string&, const std::string&, double) {}
void trim_history(App&) {}
std::vector<ClipEntry> restore_pins(const std::vector<std::string>&) { return {}; }
void sync_pins(App&) {}

} // namespace orvi
