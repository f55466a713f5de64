#pragma once
// What the HEIF container itself says about turning its image upright.

#include <string_view>

namespace orvi {

// True when the file's item properties hold a rotation ('irot') or a mirror ('imir'). The HEIF
// decoder applies those itself; an EXIF orientation in such a file describes the same turn again
// and must not be applied on top. Malformed or truncated boxes end the search (false).
bool heif_has_transform(std::string_view bytes);

} // namespace orvi
