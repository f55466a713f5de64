#include "sys/unnamed_file.h"

#include <system_error>
#include <utility>

namespace orvi::sys {

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : m_file(std::move(other.m_file)), m_part(std::move(other.m_part)), m_named(other.m_named) {
    other.m_part.clear();
    other.m_named = true;
}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
    if (this != &other) {
        discard();
        m_file = std::move(other.m_file);
        m_part = std::move(other.m_part);
        m_named = other.m_named;
        other.m_part.clear();
        other.m_named = true;
    }
    return *this;
}

UnnamedFile::~UnnamedFile() {
    discard();
}

std::expected<void, std::string> UnnamedFile::write_all(std::span<const std::uint8_t> bytes) {
    return m_file.write_all(bytes);
}

void UnnamedFile::discard() {
    (void)m_file.close();
    if (!m_named && !m_part.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_part, ec);
    }
    m_part.clear();
}

std::expected<UnnamedFile, std::string>
UnnamedFile::create_part_file(const std::function<std::filesystem::path(std::uint64_t)>& part_name) {
    for (std::uint64_t n = 0; n < max_free_name_tries; ++n) {
        std::filesystem::path path = part_name(n);
        auto created = create_and_open_new_file(path);
        if (created.outcome == CreateOutcome::Created)
            return UnnamedFile(std::move(created.file), std::move(path));
        if (created.outcome == CreateOutcome::Failed)
            return std::unexpected(created.error);
    }
    return std::unexpected(std::string(no_free_name_text));
}

CreateResult UnnamedFile::name_part_file(const std::filesystem::path& path, bool replace) {
    // Closed first: the close reports what the system made of the last writes, and a renamed
    // file that is still open elsewhere could not be replaced or removed on Windows.
    if (m_file.valid()) {
        if (auto closed = m_file.close(); !closed)
            return {CreateOutcome::Failed, closed.error()};
    }
    if (!replace) {
        CreateResult renamed = rename_no_replace(m_part, path);
        if (renamed.outcome == CreateOutcome::Created)
            m_named = true;
        return renamed;
    }
    std::error_code ec;
    std::filesystem::rename(m_part, path, ec);
    if (ec)
        return {CreateOutcome::Failed, ec.message()};
    m_named = true;
    return {CreateOutcome::Created, {}};
}

} // namespace orvi::sys
