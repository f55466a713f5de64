#include "docs/output_path.h"

#include "base/fs_path.h"
#include "sys/files.h"

#include <fmt/format.h>

#include <system_error>

namespace orvi {

namespace fs = std::filesystem;

std::uint64_t file_size_of(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

std::string file_stem_or_default(const fs::path& path) {
    if (!path.has_filename())
        return "file";
    return path_to_utf8(path.stem());
}

fs::path parent_dir_or_dot(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

namespace {

// With stem "a" and ext "pdf", n = 0 gives "a.pdf" and n = 2 gives "a (2).pdf"; an empty ext adds
// no dot.
fs::path candidate(const fs::path& dir, std::string_view stem, std::string_view ext, std::uint64_t n) {
    std::string suffix = ext.empty() ? std::string() : fmt::format(".{}", ext);
    if (n == 0)
        return dir / path_from_utf8(fmt::format("{}{}", stem, suffix));
    return dir / path_from_utf8(fmt::format("{} ({}){}", stem, n, suffix));
}

} // namespace

std::expected<fs::path, std::string> unique_output_path(const fs::path& dir, std::string_view stem,
                                                        std::string_view ext) {
    for (std::uint64_t n = 0; n < sys::max_free_name_tries; ++n) {
        fs::path path = candidate(dir, stem, ext, n);
        std::error_code ec;
        auto status = fs::status(path, ec);
        // Any failure of the status query counts as free.
        if (ec || status.type() == fs::file_type::not_found)
            return path;
    }
    return std::unexpected(std::string(sys::no_free_name_text));
}

std::expected<fs::path, std::string> create_unique_output(const fs::path& dir, std::string_view stem,
                                                          std::string_view ext) {
    return sys::create_first_free([&](std::uint64_t n) { return candidate(dir, stem, ext, n); },
                                  ext.empty() ? sys::NewEntry::Folder : sys::NewEntry::File);
}

PendingOutput::~PendingOutput() {
    // A moved-from object counts as kept, so only the new owner removes the path.
    if (m_kept || m_path.empty())
        return;
    std::error_code ec;
    // Removes a file as well as a folder with its contents; a failure lands in ec and is ignored.
    fs::remove_all(m_path, ec);
}

} // namespace orvi
