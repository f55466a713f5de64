/*
 * Turns staged paths into one upload: a lone regular file is opened as it is under its own name,
 * while anything else is read into memory and packed as one ZIP. Folders are walked by two
 * functions that call each other, one listing a folder and the other deciding whether a path is
 * descended into or appended. The size and count limits are checked on the finished list before
 * any content is read, so an oversized selection fails without filling memory.
 */
#include "share/share_files.h"

#include "base/fs_path.h"
#include "docs/zip_writer.h"
#include "sys/files.h"

#include <fmt/format.h>

#include <system_error>

namespace orvi {

namespace fs = std::filesystem;

namespace {

// Root and empty parts are dropped, so the result has no slash at either end. With base "/home/a"
// the path "/home/a/docs/x.txt" gives "docs/x.txt"; with an empty base the path itself is split.
std::string rel_text(const fs::path& path, const fs::path& base) {
    fs::path rel = base.empty() ? path : path.lexically_relative(base);
    std::string out;
    for (const fs::path& part : rel) {
        if (part.has_root_name() || part.has_root_directory() || part.empty())
            continue;
        if (!out.empty())
            out += '/';
        out += path_to_utf8(part);
    }
    return out;
}

void collect_below(const fs::path& folder, const fs::path& base, std::vector<ShareItem>& list) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // A folder that cannot be opened sets ec, so the loop never runs; a failing increment ends the
    // listing with what was found so far.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_symlink(entry_ec) && it->is_directory(entry_ec))
            continue;
        collect_share_files(it->path(), base, list);
    }
}

} // namespace

void collect_share_files(const fs::path& path, const fs::path& base, std::vector<ShareItem>& list) {
    std::error_code ec;
    // is_directory gives false on an error, so a path that does not exist is listed like a file,
    // and prepare_share fails when it comes to read it.
    if (fs::is_directory(path, ec)) {
        collect_below(path, base, list);
        return;
    }
    list.push_back(ShareItem{rel_text(path, base), path});
}

std::string share_archive_name(std::span<const fs::path> paths) {
    std::string base = !paths.empty() && paths.front().has_filename() ? path_to_utf8(paths.front().filename())
                                                                      : std::string("Orvi");
    if (paths.size() <= 1)
        return fmt::format("{}.zip", base);
    return fmt::format("{} và {} mục.zip", base, paths.size() - 1);
}

bool is_single_file_share(std::span<const fs::path> paths) {
    std::error_code ec;
    return paths.size() == 1 && fs::is_regular_file(paths.front(), ec);
}

std::expected<PreparedShare, std::string> prepare_share(std::span<const fs::path> paths) {
    if (is_single_file_share(paths)) {
        const fs::path& path = paths.front();
        std::error_code ec;
        auto size = fs::file_size(path, ec);
        if (ec)
            return std::unexpected(ec.message());
        auto source = ShareSource::open_file(path);
        if (!source)
            return std::unexpected(source.error());
        std::string name = path.has_filename() ? path_to_utf8(path.filename()) : std::string("file");
        return PreparedShare{std::move(*source), std::move(name), static_cast<std::uint64_t>(size)};
    }
    std::vector<ShareItem> items;
    // Taking the parent as base keeps the staged name as the first level in the archive: "/x/docs"
    // gives entries below "docs/".
    for (const fs::path& path : paths)
        collect_share_files(path, path.parent_path(), items);
    std::uint64_t total = 0;
    for (const ShareItem& item : items) {
        std::error_code ec;
        auto size = fs::file_size(item.full_path, ec);
        // A size that cannot be read counts as 0; the file stays in the list and the read below
        // decides whether the share fails.
        total += ec ? 0 : static_cast<std::uint64_t>(size);
    }
    if (total > multi_share_limit)
        return std::unexpected(
            "Nhiều file/thư mục chỉ gửi được tối đa 300 MB; hãy nén trước hoặc gửi từng file");
    // More entries than the archive's fields can count would give a broken archive.
    if (items.size() > multi_share_max_files)
        return std::unexpected("Nhiều file/thư mục chỉ gửi được tối đa 65535 file; hãy nén trước");
    std::vector<ZipEntry> entries;
    entries.reserve(items.size());
    for (ShareItem& item : items) {
        sys::ReadResult read = sys::read_whole_file(item.full_path);
        if (read.outcome == sys::ReadOutcome::Missing)
            return std::unexpected(
                std::string(std::make_error_code(std::errc::no_such_file_or_directory).message()));
        if (read.outcome != sys::ReadOutcome::Read)
            return std::unexpected(read.error);
        entries.push_back(
            ZipEntry{std::move(item.rel), std::vector<std::uint8_t>(read.bytes.begin(), read.bytes.end())});
    }
    std::vector<std::uint8_t> archive = build_zip(entries);
    // The archive is a buffer of its own, so the file contents can be freed here.
    entries.clear();
    // Braced initialisers run left to right, so the archive is moved away before the size field is
    // set; its length has to be taken first.
    std::uint64_t size = archive.size();
    return PreparedShare{ShareSource::memory(std::move(archive)), share_archive_name(paths), size};
}

} // namespace orvi
