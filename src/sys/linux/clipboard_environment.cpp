// The environment the clipboard's toolkit reads when it starts, kept apart from the clipboard
// itself: the island's main thread writes it before any thread starts, without loading GTK.

#include "sys/clipboard.h"

#include <glib.h>

namespace orvi::sys {

void clipboard_prepare_process() {
    // The clipboard draws nothing: keep GDK from probing GLX, which would load a second OpenGL
    // driver into the process beside the island's. A value set by the user wins, and a value
    // already there is not written again.
    g_setenv("GDK_GL", "disable", FALSE);
    // Nor does it need the accessibility bridge, which would start its own bus connection and
    // registry daemon.
    g_setenv("NO_AT_BRIDGE", "1", FALSE);
    // GDK takes a launcher's startup id out of the environment when it starts, on the clipboard's
    // thread; the island's window does no startup notification, so the id goes here instead.
    g_unsetenv("DESKTOP_STARTUP_ID");
}

} // namespace orvi::sys
