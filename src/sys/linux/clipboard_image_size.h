#pragma once
// The pixel size that an image's own header declares, read before the image is decoded, so that
// a clipboard owner cannot make the island decode an image of any size it likes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvi::sys {

// Whether the image type (a MIME type such as "image/png") is one whose size can be read here;
// images of other types are not decoded at all.
bool is_sized_image_type(std::string_view mime);

// Width × height from the header of a PNG, JPEG, GIF, BMP, TIFF or WebP image of the given type;
// none when the bytes are not such an image or its header is cut short or declares no size.
std::optional<std::uint64_t> image_pixel_count(std::string_view mime, std::string_view bytes);

} // namespace orvi::sys
