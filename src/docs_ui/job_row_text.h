#pragma once
// What one job row shows, decided without a window.

#include "docs/doc_job.h"
#include "ui/paint.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvi {

struct JobMark {
    std::string_view text; // "●", "✓" or "✕"
    Rgba color;
};

JobMark job_mark(DocJobState state);

// The row's title: the label shortened to 46 characters.
std::string job_title(const DocJob& job);

// The message labels: one per line-feed piece (empty pieces too, none shortened) when the text has
// several lines, else the text shortened to 70 characters.
std::vector<std::string> job_message_lines(std::string_view text);

// A failed row that names HEIF offers the store page of the HEIF extension where the platform has one.
bool job_offers_heif_store(const DocJob& job, bool store_available);

// The store's product page of the HEIF image extension.
inline constexpr std::string_view heif_store_uri = "ms-windows-store://pdp/?ProductId=9PMMSR1CGPWG";

} // namespace orvi
