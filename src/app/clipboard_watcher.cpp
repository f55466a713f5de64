#include "app/clipboard_watcher.h"

namespace orvi {

// Placeholder until the clipboard watcher lands.
bool start_clipboard_watcher(Sender<ClipEntry>, ui::RepaintHandle) { return false; }

} // namespace orvi
