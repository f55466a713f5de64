#pragma once
// poppler's own messages. poppler-cpp reports damage through one process-wide callback and gives
// no reason with a failed call; the callback keeps the last message per thread, so that a job can
// show poppler's reason when a document turns out to have no pages.

#include <string>

namespace orvi {

// Routes poppler's messages away from the terminal, into the calling thread's last message.
// Installed by prepare_poppler(), so no other callback replaces it.
void keep_poppler_messages();

// The last message poppler gave on this thread since the previous call ("" when none), without
// poppler's "error: " lead.
std::string take_poppler_message();

} // namespace orvi
