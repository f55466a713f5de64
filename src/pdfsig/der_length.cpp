#include "pdfsig/der_length.h"

#include <algorithm>
#include <cstdint>

namespace orvi {

std::size_t der_prefix_length(std::span<const unsigned char> bytes) {
    const std::size_t whole = bytes.size();
    if (whole < 2 || bytes[0] != 0x30)
        return whole;
    unsigned char first = bytes[1];
    if (first < 0x80)
        return std::min<std::size_t>(first + 2u, whole);
    // 0x80 is the indefinite form; more than four length bytes cannot be a signature we read.
    std::size_t count = first & 0x7f;
    if (count == 0 || count > 4 || 2 + count > whole)
        return whole;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < count; ++i)
        length = (length << 8) | bytes[2 + i];
    return static_cast<std::size_t>(std::min<std::uint64_t>(length + 2 + count, whole));
}

} // namespace orvi
