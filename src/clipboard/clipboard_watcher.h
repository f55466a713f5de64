#pragma once
// The clipboard watcher thread.

#include "base/channel.h"
#include "base/repaint.h"
#include "clipboard/clip_entry.h"

#include <cstdint>
#include <optional>

namespace orvi {

// Images with more pixels than this never enter the history.
inline constexpr std::uint64_t max_clip_image_pixels = 8'000'000;

// Starts the watcher thread; false when the system clipboard cannot be used this run.
bool start_clipboard_watcher(Sender<ClipEntry> items, RepaintHandle repaint);

// The current clipboard content as one history item's content: files before text before image.
// None when the change is to be dropped (nothing readable, a blank text, an image too large).
std::optional<ClipContent> read_clipboard_content();

// Whether a text counts as blank: empty or only white space.
bool is_blank_text(std::string_view text);

} // namespace orvi
