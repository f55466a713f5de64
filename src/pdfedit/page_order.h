#pragma once
// The arranger's page list.

#include <cstdint>

namespace orvi {

// One entry of the arranger's page list: the 1-based page number and the added rotation in degrees.
struct PageOrderEntry {
    std::uint32_t page = 0;
    std::uint32_t rotation = 0;
    bool operator==(const PageOrderEntry&) const = default;
};

} // namespace orvi
