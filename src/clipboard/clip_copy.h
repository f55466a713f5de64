#pragma once
// Putting a history item back on the system clipboard.

#include "clipboard/clip_entry.h"

#include <string>
#include <vector>

namespace orvi {

// Puts an item back on the system clipboard, replacing what is there; false when nothing was
// written.
using ClipWriter = bool (*)(const ClipEntry& item);
bool copy_clip_back(const ClipEntry& item);

// A file list's paths resolved to full final paths, without those that no longer exist.
std::vector<std::string> existing_final_paths(const std::vector<std::string>& paths);

} // namespace orvi
