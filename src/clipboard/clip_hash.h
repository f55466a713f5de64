#pragma once
// The content hash of clipboard items: equal hashes count as the same content.

#include <cstdint>
#include <string_view>

namespace orvi {

// FNV-1a over at most about 4,096 evenly spaced bytes, then mixed with the length,
// so that a large image costs little to compare.
std::uint64_t clip_hash(std::string_view bytes);

} // namespace orvi
