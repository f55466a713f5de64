#pragma once
// The shared LAN state written by the LAN threads.

namespace orvi {

// Filled in by the LAN core.
struct LanState {};

} // namespace orvi
