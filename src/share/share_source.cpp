/*
 * Serves an upload's bytes from an open file or from a memory buffer through one read call;
 * whether `m_file` is valid picks the source.
 */
#include "share/share_source.h"

#include <cstring>

namespace orvi {

namespace {

constexpr const char* changed_text = "File bị thay đổi trong lúc tải lên";

} // namespace

std::expected<ShareSource, std::string> ShareSource::open_file(const std::filesystem::path& path) {
    ShareSource source;
    auto file = sys::open_for_reading(path);
    if (!file)
        return std::unexpected(file.error());
    source.m_file = std::move(*file);
    return source;
}

ShareSource ShareSource::memory(std::vector<std::uint8_t> bytes) {
    ShareSource source;
    source.m_bytes = std::move(bytes);
    return source;
}

std::expected<void, std::string> ShareSource::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!m_file.valid()) {
        // Subtracting only after the first test avoids an overflow in offset + size: of 10 bytes,
        // 4 wanted from offset 8 fail because 10 - 8 = 2 is less than 4.
        if (offset > m_bytes.size() || m_bytes.size() - offset < out.size())
            return std::unexpected(changed_text);
        if (!out.empty())
            std::memcpy(out.data(), m_bytes.data() + offset, out.size());
        return {};
    }
    std::size_t got = 0;
    while (got < out.size()) {
        auto n = m_file.read_some_at(offset + got, out.subspan(got));
        if (!n)
            return std::unexpected(n.error());
        // A read of zero bytes is the file's end; without this test the loop would never finish.
        if (*n == 0)
            return std::unexpected(changed_text);
        got += *n;
    }
    return {};
}

} // namespace orvi
