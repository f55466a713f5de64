#pragma once
// "HEIC sang JPG": HEIC/HEIF photos to JPEG files at quality 95, upright and in sRGB, beside
// themselves, each keeping its photo's modification time.

#include "docs/job_outcome.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvi {

JobOutcome job_heic_to_jpg(const std::vector<std::filesystem::path>& photos);
JobOutcome convert_heic_to_jpg(const std::vector<std::filesystem::path>& photos);

// The error when no HEIF decoder can read the photo; its row then offers the HEIF extension.
inline constexpr std::string_view heif_missing_text =
    "Windows chưa đọc được HEIC: cài “HEIF Image Extensions” (miễn phí) từ Microsoft Store rồi thử lại";

// The orientation (EXIF values 1 to 8) of an EXIF block as libvips hands it over (with or without
// the "Exif\0\0" lead); none when the block holds no valid orientation.
std::optional<int> exif_orientation(std::string_view exif);

} // namespace orvi
