#pragma once
// The plaintext an upload seals: the shared file, opened for reading, or a ZIP archive in memory.

#include "sys/files.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvi {

class ShareSource {
public:
    // The file opened for reading; the error is the system's message.
    static std::expected<ShareSource, std::string> open_file(const std::filesystem::path& path);
    static ShareSource memory(std::vector<std::uint8_t> bytes);

    // Fills `out` exactly with the bytes from `offset` on; the system's message for a read error,
    // and an error too when the source ends first (a file that shrank after its length was taken).
    // Several threads may read different parts at once: nothing is kept between reads.
    std::expected<void, std::string> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out);

private:
    sys::OpenFile m_file;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace orvi
