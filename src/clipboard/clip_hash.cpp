#include "clipboard/clip_hash.h"

namespace orvi {

std::uint64_t clip_hash(std::string_view bytes) {
    const std::uint64_t n = bytes.size();
    const std::uint64_t step = n >= 4096 ? n / 4096 : 1;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint64_t i = 0; i < n; i += step) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 0x100000001b3ull;
    }
    return hash ^ n;
}

} // namespace orvi
