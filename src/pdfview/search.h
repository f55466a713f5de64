#pragma once
// The viewer's text search: one hit per page with a match, with a snippet around the first match
// and the number of matches on the page.

#include "pdfview/pdf_viewer.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// Unicode lower case with the full mappings (U+0130 becomes two characters).
std::u32string unicode_lower(std::u32string_view text);

// The hits of `query` (trimmed, lower-cased) over the page texts, in page order.
std::vector<SearchHit> search_pages(std::string_view query, std::span<const std::string> texts);

// Rebuilds `search_results` from `search_query` and `page_texts` (none while the texts are read).
void search_text(PdfViewer& viewer);

} // namespace orvi
