#pragma once
// "Nén ảnh", "Sang PNG" and "Sang JPG": every staged image written again beside itself.

#include "docs/doc_tool.h"
#include "docs/job_outcome.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvi {

inline constexpr DocTool tool_compress_images = 6;
inline constexpr DocTool tool_images_to_png = 7;
inline constexpr DocTool tool_images_to_jpg = 8;

// The job body of tools 6, 7 and 8; the list is released when the work is done.
JobOutcome job_convert_images(std::vector<std::filesystem::path> images, DocTool tool);
JobOutcome convert_images(const std::vector<std::filesystem::path>& images, DocTool tool);

// 8-bit RGBA pixels composited onto white with integer arithmetic: for each of R, G and B,
// ((255 − a) · 255 + c · a) / 255, the division truncating. Returns the RGB pixels.
std::string flatten_onto_white(std::span<const unsigned char> rgba);

// The size "Nén ảnh" reduces an image to so that it fits in 2560 × 2560; none when it fits already.
struct PixelSize {
    int width, height;
    bool operator==(const PixelSize&) const = default;
};
std::optional<PixelSize> compressed_size(int width, int height);

// The saving shown by "Nén ảnh": 100 − ⌊after · 100 / before⌋, 0 when nothing was saved.
std::uint64_t saving_percent(std::uint64_t before, std::uint64_t after);

} // namespace orvi
