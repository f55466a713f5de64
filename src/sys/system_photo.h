#pragma once
// The operating system's own photo decoders. On Windows that is the Windows Imaging Component,
// which reads HEIF photos once the HEIF Image Extensions are installed from the Store; Linux has
// none (libvips decodes HEIF there).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orvi::sys {

// 8-bit RGB pixels, rows top down.
struct SystemPhoto {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

enum class SystemPhotoError {
    NoDecoder,   // no decoder of the system reads the file
    Undecodable, // a decoder took it, but its pixels could not be read
};

struct SystemPhotoFailure {
    SystemPhotoError kind;
    std::string text; // the system's message
};

// The photo decoded by the system: turned upright by its orientation and converted to sRGB by its
// colour profile. Photos over max_pixels pixels are Undecodable.
std::expected<SystemPhoto, SystemPhotoFailure> decode_photo_with_system(const std::filesystem::path& path,
                                                                         std::uint64_t max_pixels);

} // namespace orvi::sys
