/*
 * Hands out plaintext in order, from an open file or from a buffer in memory. Each factory fills
 * one of the two, and read_exact picks the source by whether the file handle is valid. Successive
 * calls continue where the last one stopped.
 */
#include "share/share_source.h"

#include <cstring>

namespace orvi {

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

std::expected<void, std::string> ShareSource::read_exact(std::span<std::uint8_t> out) {
    if (!m_file.valid()) {
        // m_pos never passes the size, so this subtraction cannot wrap, while adding out.size() to
        // m_pos could.
        if (m_bytes.size() - m_pos < out.size())
            return std::unexpected("File bị thay đổi trong lúc tải lên");
        // memcpy must not get null pointers, even for zero bytes.
        if (!out.empty())
            std::memcpy(out.data(), m_bytes.data() + m_pos, out.size());
        m_pos += out.size();
        return {};
    }
    std::size_t got = 0;
    // One read may return fewer bytes than asked for.
    while (got < out.size()) {
        auto n = m_file.read_some(out.subspan(got));
        if (!n)
            return std::unexpected(n.error());
        if (*n == 0)
            return std::unexpected("File bị thay đổi trong lúc tải lên");
        got += *n;
    }
    return {};
}

} // namespace orvi
