// The size that a clipboard image's header declares, read before the image is decoded, for
// every type that is decoded. The first byte picks the type.

#include "sys/linux/clipboard_image_size.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::string_view types[] = {"image/png", "image/jpeg", "image/gif",
                                                 "image/bmp", "image/tiff", "image/webp"};
    if (size == 0)
        return 0;
    std::string_view mime = types[data[0] % std::size(types)];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (auto pixels = orvi::sys::image_pixel_count(mime, bytes); pixels && *pixels == 0)
        std::abort();
    return 0;
}
