#pragma once
// What the HEIF container itself says about turning its image upright.

#include <string_view>

namespace orvi {

// True when the primary image's own item properties hold a rotation ('irot') or a mirror
// ('imir'); those of a thumbnail or any other item do not count. The HEIF decoder applies them
// itself; an EXIF orientation in such a file describes the same turn again and must not be
// applied on top. Malformed or truncated boxes end the search (false).
bool heif_has_transform(std::string_view bytes);

// True when the file begins with the file type box of a HEIF file (a HEIF image or image
// sequence brand, HEVC or AVIF): a file that is not HEIF at all is no missing codec's fault.
bool is_heif_container(std::string_view bytes);

} // namespace orvi
