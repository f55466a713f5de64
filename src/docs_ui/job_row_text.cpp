/*
 * Turns a job's state and text into what its row shows, without any drawing calls, so the results
 * depend on the arguments alone.
 */
#include "docs_ui/job_row_text.h"

#include "base/text.h"

namespace orvi {

JobMark job_mark(DocJobState state) {
    switch (state) {
    case DocJobState::Running:
        return {"●", {45, 160, 255, 255}};
    case DocJobState::Done:
        return {"✓", {60, 210, 130, 255}};
    case DocJobState::Failed:
        return {"✕", {230, 80, 90, 255}};
    }
    // A value outside the enumerators looks like a running job.
    return {"●", {45, 160, 255, 255}};
}

std::string job_title(const DocJob& job) { return ellipsize(job.job_label, 46); }

std::vector<std::string> job_message_lines(std::string_view text) {
    if (text.find('\n') == std::string_view::npos)
        return {ellipsize(text, 70)};
    std::vector<std::string> lines;
    // "a\n\nb" gives "a", "" and "b"; a trailing line feed gives an empty last line.
    while (true) {
        std::size_t feed = text.find('\n');
        lines.emplace_back(text.substr(0, feed));
        if (feed == std::string_view::npos)
            break;
        text.remove_prefix(feed + 1);
    }
    return lines;
}

// The search is case-sensitive: "heif" does not match.
bool job_offers_heif_store(const DocJob& job, bool store_available) {
    return store_available && job.job_state == DocJobState::Failed &&
           job.job_text.find("HEIF") != std::string::npos;
}

} // namespace orvi
