#include "sys/system_photo.h"

namespace orvi::sys {

// The Linux build decodes HEIF with libvips and libheif; the system has no decoder of its own.
std::expected<SystemPhoto, SystemPhotoFailure> decode_photo_with_system(const std::filesystem::path&,
                                                                         std::uint64_t) {
    return std::unexpected(SystemPhotoFailure{SystemPhotoError::NoDecoder, "no system image decoder"});
}

} // namespace orvi::sys
