#pragma once
// The ZIP writer: a list of named buffers packed into one archive in memory (Deflate entries,
// UTF-8 names, no ZIP64). Used by the Word writer and by the cloud share for multi-file shares.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvi {

struct ZipEntry {
    std::string name;                // UTF-8, "/" between folder levels, written unchanged
    std::vector<std::uint8_t> bytes; // the uncompressed content
};

// The whole archive. At most 65,535 entries and below 4 GiB: the format has no larger fields.
std::vector<std::uint8_t> build_zip(std::span<const ZipEntry> entries);

// The standard ZIP checksum (reflected 0xEDB88320) of the bytes; 0 for none.
std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes);

// Raw Deflate (no zlib header or checksum) at level 6.
std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> bytes);

} // namespace orvi
