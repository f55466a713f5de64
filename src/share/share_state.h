#pragma once
// The shared cloud-share state.

namespace orvi {

// Filled in by the cloud-share client.
struct ShareState {};

} // namespace orvi
