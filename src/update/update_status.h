#pragma once
// The shared state of the self-update.

namespace orvi {

// Filled in by the self-update.
struct UpdateShared {};

} // namespace orvi
