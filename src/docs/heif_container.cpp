#include "docs/heif_container.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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

// Reads big-endian fields off the front of a box body; every read past its end fails.
class Fields {
public:
    explicit Fields(std::string_view body) : m_rest(body) {}
    std::optional<std::uint32_t> take(std::size_t width) {
        if (m_rest.size() < width)
            return std::nullopt;
        auto value = static_cast<std::uint32_t>(read_be(m_rest, 0, width));
        m_rest.remove_prefix(width);
        return value;
    }

private:
    std::string_view m_rest;
};

// The item id of the primary item box ('pitm', a full box).
std::optional<std::uint32_t> primary_item(std::string_view pitm) {
    Fields fields(pitm);
    auto version_flags = fields.take(4);
    if (!version_flags)
        return std::nullopt;
    return fields.take((*version_flags >> 24) == 0 ? 2 : 4);
}

// Whether one association box ('ipma', a full box) ties `item` to a property whose 1-based index
// in 'ipco' is one of `transforms`. nullopt when the box is cut short.
std::optional<bool> item_has_property(std::string_view ipma, std::uint32_t item,
                                      const std::vector<bool>& transforms) {
    Fields fields(ipma);
    auto version_flags = fields.take(4);
    auto entries = version_flags ? fields.take(4) : std::nullopt;
    if (!entries)
        return std::nullopt;
    std::size_t id_width = (*version_flags >> 24) == 0 ? 2 : 4;
    std::size_t index_width = (*version_flags & 1) ? 2 : 1;
    std::uint32_t index_mask = index_width == 2 ? 0x7fff : 0x7f; // the top bit marks "essential"
    for (std::uint32_t e = 0; e < *entries; ++e) {
        auto id = fields.take(id_width);
        auto count = id ? fields.take(1) : std::nullopt;
        if (!count)
            return std::nullopt;
        for (std::uint32_t a = 0; a < *count; ++a) {
            auto index = fields.take(index_width);
            if (!index)
                return std::nullopt;
            std::uint32_t property = *index & index_mask;
            if (*id == item && property < transforms.size() && transforms[property])
                return true;
        }
    }
    return false;
}

} // namespace

bool heif_has_transform(std::string_view bytes) {
    std::string_view meta, pitm, iprp;
    if (!find_box(bytes, "meta", meta) || meta.size() < 4)
        return false;
    meta.remove_prefix(4); // version and flags of the full box
    if (!find_box(meta, "pitm", pitm) || !find_box(meta, "iprp", iprp))
        return false;
    std::optional<std::uint32_t> primary = primary_item(pitm);
    std::string_view ipco;
    if (!primary || !find_box(iprp, "ipco", ipco))
        return false;
    // Which properties turn an image, by their 1-based index (0 means "no property").
    std::vector<bool> transforms{false};
    Box property;
    while (next_box(ipco, property))
        transforms.push_back(property.type == "irot" || property.type == "imir");
    // Thumbnails and other items carry properties of their own: only the primary image's count,
    // since that is the image the decoder turns.
    Box box;
    std::string_view rest = iprp;
    while (next_box(rest, box)) {
        if (box.type != "ipma")
            continue;
        std::optional<bool> found = item_has_property(box.body, *primary, transforms);
        if (!found)
            return false;
        if (*found)
            return true;
    }
    return false;
}

bool is_heif_container(std::string_view bytes) {
    // An ISO base media file starts with its file type box; the HEIF brands name images and
    // image sequences (HEVC, AVIF and the generic image brands).
    static constexpr std::array<std::string_view, 11> brands = {
        "heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "avif"};
    Box ftyp;
    std::string_view rest = bytes;
    if (!next_box(rest, ftyp) || ftyp.type != "ftyp" || ftyp.body.size() < 8)
        return false;
    auto listed = [&](std::string_view brand) {
        for (std::string_view b : brands)
            if (brand == b)
                return true;
        return false;
    };
    if (listed(ftyp.body.substr(0, 4)))
        return true;
    // Compatible brands follow the major brand and its minor version.
    for (std::size_t at = 8; at + 4 <= ftyp.body.size(); at += 4)
        if (listed(ftyp.body.substr(at, 4)))
            return true;
    return false;
}

} // namespace orvi
