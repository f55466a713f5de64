#pragma once
// The quick-launch tiles' actions: the desktop's own screenshot, recorder, downloads folder,
// calculator, system monitor, sound settings, trash and session lock.

namespace orvi::sys {

// Runs the action of tile n (1 to 8, in the tiles' order) and returns at once; a tool that is
// missing or fails to start is not reported. Other numbers do nothing.
void launch_tool(int n);

} // namespace orvi::sys
