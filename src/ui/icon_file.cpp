#include "ui/icon_file.h"

#include "ui/icons.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvi {

namespace {

constexpr std::array<int, 8> icon_sizes = {16, 20, 24, 32, 40, 48, 64, 256};

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image of the file: a BITMAPINFOHEADER of twice the height (colour rows, then the mask's),
// the BGRA rows bottom up, and an all-zero AND mask (the alpha decides what shows).
std::string icon_image(int size) {
    std::vector<std::uint8_t> rgba = rasterize_hex_mark(size);
    std::string out;
    std::uint32_t mask_row = static_cast<std::uint32_t>((size + 31) / 32 * 4);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(size * size * 4) + mask_row * static_cast<std::uint32_t>(size));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out.push_back(static_cast<char>(p[2]));
            out.push_back(static_cast<char>(p[1]));
            out.push_back(static_cast<char>(p[0]));
            out.push_back(static_cast<char>(p[3]));
        }
    }
    out.append(static_cast<std::size_t>(mask_row) * size, '\0');
    return out;
}

} // namespace

std::string island_icon_file() {
    std::vector<std::string> images;
    for (int size : icon_sizes)
        images.push_back(icon_image(size));
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        int size = icon_sizes[i];
        // A side of 256 is written as 0.
        out.push_back(static_cast<char>(size >= 256 ? 0 : size));
        out.push_back(static_cast<char>(size >= 256 ? 0 : size));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images)
        out += image;
    return out;
}

} // namespace orvi
