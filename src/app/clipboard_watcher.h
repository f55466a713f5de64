#pragma once
// The clipboard watcher thread.

#include "app/clip_entry.h"
#include "base/channel.h"
#include "ui/repaint.h"

namespace orvi {

// Starts the watcher thread; false when the system clipboard cannot be used this run.
bool start_clipboard_watcher(Sender<ClipEntry> items, ui::RepaintHandle repaint);

} // namespace orvi
