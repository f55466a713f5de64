#pragma once
// "Ảnh sang PDF": one A4 page per image, in list order, in one new PDF beside the first image.

#include "docs/job_outcome.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvi {

JobOutcome job_images_to_pdf(const std::vector<std::filesystem::path>& images);

// The component count (1 or 3) of a JPEG that goes into the PDF unchanged: its frame header is
// found by walking the marker segments from the start. None when the bytes must be decoded.
std::optional<int> jpeg_passthrough_components(std::string_view bytes);

// Whether the JPEG's marker segments and scans run whole up to its end-of-image marker, with at
// least one scan before it: a file cut short (or a damaged segment) must be decoded, not embedded.
bool jpeg_scans_complete(std::string_view bytes);

// Where an image of w × h pixels sits on its page, in points: an A4 page turned to suit the image,
// the image fitted inside a 24-point margin and centred. All in 32-bit floats.
struct ImagePlacement {
    float page_width, page_height;
    float a, d, e, f; // the "cm" matrix [a 0 0 d e f]
};
ImagePlacement image_placement(std::uint32_t w, std::uint32_t h);

} // namespace orvi
