#include "share/share_source.h"

#include <cerrno>
#include <cstring>

namespace orvi {

std::expected<ShareSource, std::string> ShareSource::open_file(const std::filesystem::path& path) {
    ShareSource source;
    errno = 0;
    source.m_file.reset(std::fopen(path.c_str(), "rb"));
    if (!source.m_file)
        return std::unexpected(std::string(std::strerror(errno ? errno : EIO)));
    // The records are read whole; stdio's own buffer would only add a copy.
    std::setvbuf(source.m_file.get(), nullptr, _IONBF, 0);
    return source;
}

ShareSource ShareSource::memory(std::vector<std::uint8_t> bytes) {
    ShareSource source;
    source.m_bytes = std::move(bytes);
    return source;
}

std::expected<void, std::string> ShareSource::read_exact(std::span<std::uint8_t> out) {
    if (!m_file) {
        if (m_bytes.size() - m_pos < out.size())
            return std::unexpected("File bị thay đổi trong lúc tải lên");
        if (!out.empty())
            std::memcpy(out.data(), m_bytes.data() + m_pos, out.size());
        m_pos += out.size();
        return {};
    }
    std::size_t got = 0;
    while (got < out.size()) {
        errno = 0;
        std::size_t n = std::fread(out.data() + got, 1, out.size() - got, m_file.get());
        got += n;
        if (n > 0)
            continue;
        if (std::ferror(m_file.get()))
            return std::unexpected(std::string(std::strerror(errno ? errno : EIO)));
        return std::unexpected("File bị thay đổi trong lúc tải lên");
    }
    return {};
}

} // namespace orvi
