#pragma once
// The frame's drain of the viewer's messages, and the page-texture cache's eviction.

#include "pdfview/pdf_viewer.h"

#include <cstdint>
#include <vector>

namespace orvi {

// Takes every waiting message, without waiting, and applies each in arrival order.
void drain_viewer_messages(PdfViewer& viewer);

// Applies one message (what the drain does for each).
void apply_viewer_message(PdfViewer& viewer, ViewerMsg message);

// The keys to drop so that at most `keep` remain, nearest to `reference` kept: keys sorted stably
// by their distance to the reference, the farthest first, and the first (count − keep) taken.
// Keys at the same distance stay in the order given.
std::vector<std::uint32_t> keys_to_evict(const std::vector<std::uint32_t>& keys, std::uint32_t reference,
                                         std::size_t keep);

// The identity page order (1, 0), (2, 0), …, (n, 0).
std::vector<PageOrderEntry> identity_page_order(std::size_t n);

} // namespace orvi
