#pragma once
// The length of the DER element at the start of a signature's /Contents, whose hex string is
// padded with zero bytes after the PKCS#7 element.

#include <cstddef>
#include <span>

namespace orvi {

// The length of the SEQUENCE at the start of `bytes`, capped at their count; the whole count when
// they do not start with a SEQUENCE whose definite length can be read.
std::size_t der_prefix_length(std::span<const unsigned char> bytes);

} // namespace orvi
