/*
 * Reads text out of PDF dictionaries as UTF-8, with the first two bytes of a string choosing
 * between the two decoders.
 */
#include "pdfsig/pdf_text_string.h"

#include "base/utf8.h"

namespace orvi {

std::string utf16be_to_utf8(std::string_view bytes) {
    constexpr char32_t replacement = 0xFFFD;
    std::string out;
    std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> char32_t {
        // The unsigned casts keep a byte above 7F from being sign-extended into the upper bits.
        return (static_cast<unsigned char>(bytes[2 * i]) << 8) | static_cast<unsigned char>(bytes[2 * i + 1]);
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra increment
                // skips the low half.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only the unpaired half is replaced; the unit after it is decoded on its own.
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? replacement : u);
    }
    return out;
}

std::string pdf_text_string(QPDFObjectHandle dict, std::string_view key) {
    if (!dict.isDictionary())
        return {};
    QPDFObjectHandle value = dict.getKey(std::string(key));
    if (!value.isString())
        return {};
    std::string bytes = value.getStringValue();
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        return utf16be_to_utf8(std::string_view(bytes).substr(2));
    return lossy_utf8(bytes);
}

} // namespace orvi
