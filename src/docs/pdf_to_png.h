#pragma once
// "PDF sang ảnh": every page of a PDF rendered to a PNG file at 150 pixels per inch of page width,
// into a new folder "{stem} (ảnh)" beside the PDF.

#include "docs/job_outcome.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvi {

JobOutcome job_pdf_to_png(const std::filesystem::path& pdf);

// The pixel width of a page `width_pt` points wide: the page's width in 1/96-inch units (a 32-bit
// float, as page sizes are reported) back in points, × 150 / 72, truncated; 0 for a negative or
// undefined value, the largest value when beyond the range.
std::uint32_t page_render_width(double width_pt);

// "{stem} - trang {i}.png" with the page number i padded by zeros to the digit count of n.
std::string page_image_file_name(std::string_view stem, std::size_t i, std::size_t n);

} // namespace orvi
