#include "docs/heif_container.h"

#include <cstdint>

namespace orvi {

namespace {

struct Box {
    std::string_view type;
    std::string_view body;
};

std::uint64_t read_be(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Takes the next box off the front of `rest`; false at the end or on a box that does not fit.
bool next_box(std::string_view& rest, Box& box) {
    if (rest.size() < 8)
        return false;
    std::uint64_t size = read_be(rest, 0, 4);
    std::size_t header = 8;
    if (size == 1) {
        if (rest.size() < 16)
            return false;
        size = read_be(rest, 8, 8);
        header = 16;
    } else if (size == 0) {
        size = rest.size(); // the box runs to the end of its parent
    }
    if (size < header || size > rest.size())
        return false;
    box.type = rest.substr(4, 4);
    box.body = rest.substr(header, static_cast<std::size_t>(size) - header);
    rest.remove_prefix(static_cast<std::size_t>(size));
    return true;
}

bool find_box(std::string_view within, std::string_view type, std::string_view& body) {
    Box box;
    while (next_box(within, box)) {
        if (box.type == type) {
            body = box.body;
            return true;
        }
    }
    return false;
}

} // namespace

bool heif_has_transform(std::string_view bytes) {
    std::string_view meta, iprp, ipco;
    if (!find_box(bytes, "meta", meta) || meta.size() < 4)
        return false;
    meta.remove_prefix(4); // version and flags of the full box
    if (!find_box(meta, "iprp", iprp) || !find_box(iprp, "ipco", ipco))
        return false;
    Box property;
    while (next_box(ipco, property))
        if (property.type == "irot" || property.type == "imir")
            return true;
    return false;
}

} // namespace orvi
