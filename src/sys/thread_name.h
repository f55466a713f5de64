#pragma once
// Names the calling thread for the system's tools (top, /proc, debuggers, the idle benchmark).

namespace orvi::sys {

// At most 15 bytes are kept.
void name_this_thread(const char* name);

} // namespace orvi::sys
