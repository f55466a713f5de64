#pragma once
// What an upload sends: the one staged file as it is, or every file below the staged paths packed
// into one ZIP archive in memory.

#include "share/share_source.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace orvi {

// The largest total of files packed into one archive (300 MiB, itself allowed).
inline constexpr std::uint64_t multi_share_limit = 314'572'800;
// The most entries a ZIP archive without ZIP64 can list.
inline constexpr std::size_t multi_share_max_files = 65'535;

struct ShareItem {
    std::string rel;                 // relative to the staged path's parent folder, "/" between levels
    std::filesystem::path full_path; // the file on disk
};

// Appends the files of one staged path: the path itself when it is not a folder, else every file
// below it in listing order. Folders and entries that cannot be read are skipped, and so are links
// to folders met inside a folder (a link back to a parent would never end).
void collect_share_files(const std::filesystem::path& path, const std::filesystem::path& base,
                         std::vector<ShareItem>& list);

// "{base}.zip" for one staged path, "{base} và {n − 1} mục.zip" for n; base is the first path's
// file name, or "Orvi" when it has none.
std::string share_archive_name(std::span<const std::filesystem::path> paths);

struct PreparedShare {
    ShareSource source;
    std::string name;
    std::uint64_t size = 0;
};

// True when exactly one path is staged and it is an existing regular file (sent as it is).
bool is_single_file_share(std::span<const std::filesystem::path> paths);

// The source, name and length of an upload of the staged paths; the error is the text shown.
std::expected<PreparedShare, std::string> prepare_share(std::span<const std::filesystem::path> paths);

} // namespace orvi
