#pragma once
// Gives memory the process has freed back to the system.

namespace orvi::sys {

// After a burst of short-lived allocations (a font bake): the allocator keeps freed pages of its
// heaps for later use unless asked to let them go.
void return_free_memory();

} // namespace orvi::sys
