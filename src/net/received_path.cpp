/*
 * Checks relative paths that came from a peer and finds free names for what is stored. Paths are
 * split into plain components or refused as a whole. Part files and final names are claimed by
 * trying numbered candidates, where the attempt to create or rename is itself the test, so no gap
 * opens between finding a name free and using it.
 */
#include "net/received_path.h"

#include "base/fs_path.h"
#include "sys/files.h"

#include <fmt/format.h>

#include <system_error>

namespace orvi {

namespace fs = std::filesystem;

namespace {

// Both kinds count on every platform, so "a\b" gives the components "a" and "b".
bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool has_drive_prefix(std::string_view component) {
    return component.size() >= 2 && component[1] == ':' &&
           ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

} // namespace

std::expected<std::vector<std::string>, std::string> sanitise_rel(std::string_view rel) {
    auto bad = std::unexpected(std::string(bad_path_text));
    if (rel.empty() || is_separator(rel.front()))
        return bad;
    for (char c : rel) {
        // Where char is signed, bytes of non-ASCII UTF-8 text are negative and would fall below
        // 0x20; the cast keeps such names valid.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return bad;
    }
    std::vector<std::string> components;
    std::size_t start = 0;
    bool first = true;
    while (start <= rel.size()) {
        std::size_t end = start;
        while (end < rel.size() && !is_separator(rel[end]))
            ++end;
        std::string_view part = rel.substr(start, end - start);
        start = end + 1;
        if (first) {
            first = false;
            // Only the first component is held to this: "./a" and "C:x" are refused, while "a/./b"
            // passes as "a", "b".
            if (part == "." || has_drive_prefix(part))
                return bad;
        }
        // Doubled and trailing separators give empty parts, so "a//b/" also yields "a", "b".
        if (part.empty() || part == ".")
            continue;
        // Refused even where the path would stay inside, as in "a/../b".
        if (part == "..")
            return bad;
        components.emplace_back(part);
        if (end == rel.size())
            break;
    }
    if (components.empty())
        return bad;
    return components;
}

// Splits at the last dot, which stays with the extension: "a.tar.gz" gives "a.tar" and ".gz". A
// name whose only dot comes first, such as ".profile", has no extension.
std::pair<std::string, std::string> split_stem_ext(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

namespace {

// The names tried for `name` in dir: the name itself, then "stem (1).ext", "stem (2).ext", …
fs::path free_name_candidate(const fs::path &dir, std::string_view name, std::uint64_t n) {
    if (n == 0)
        return dir / path_from_utf8(name);
    auto [stem, ext] = split_stem_ext(name);
    return dir / path_from_utf8(fmt::format("{} ({}){}", stem, n, ext));
}

} // namespace

std::expected<fs::path, std::string> claim_top_level(const fs::path &dir, std::string_view name,
                                                     bool folder) {
    auto candidate = [&](std::uint64_t n) { return free_name_candidate(dir, name, n); };
    return sys::create_first_free(candidate, folder ? sys::NewEntry::Folder : sys::NewEntry::File);
}

std::expected<PartFile, std::string> open_part_file(const fs::path &final_path) {
    std::string base = path_to_utf8(final_path.filename());
    // For "x.txt" the names are "x.txt.orvipart", "x.txt.1.orvipart" and so on. Only a taken name
    // moves on to the next number; a real failure ends the search, which would otherwise never
    // stop.
    for (std::uint64_t n = 0;; ++n) {
        std::string name = n == 0 ? base + ".orvipart" : fmt::format("{}.{}.orvipart", base, n);
        fs::path path = final_path.parent_path() / path_from_utf8(name);
        auto created = sys::create_and_open_new_file(path);
        if (created.outcome == sys::CreateOutcome::Created)
            return PartFile{path, std::move(created.file)};
        if (created.outcome == sys::CreateOutcome::Failed)
            return std::unexpected(created.error);
    }
}

std::expected<fs::path, std::string> create_part_file(const fs::path &final_path) {
    auto part = open_part_file(final_path);
    if (!part)
        return std::unexpected(part.error());
    // Only the path is handed back; the open file goes away with the local result.
    return part->path;
}

std::expected<fs::path, std::string> rename_to_first_free(const fs::path &from, const fs::path &dir,
                                                          std::string_view name) {
    for (std::uint64_t n = 0;; ++n) {
        fs::path to = free_name_candidate(dir, name, n);
        // The rename refuses to replace an existing entry, so a file that appears under this name
        // in the meantime is kept and the next number is tried.
        auto renamed = sys::rename_no_replace(from, to);
        if (renamed.outcome == sys::CreateOutcome::Created)
            return to;
        if (renamed.outcome == sys::CreateOutcome::Failed)
            return std::unexpected(renamed.error);
    }
}

} // namespace orvi
