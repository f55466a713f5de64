/*
 * Turns a relative path sent by a peer into names checked one by one, and finds free names on disk
 * without replacing existing files. sanitise_rel splits and checks the text, join_plain_names
 * checks the names again while appending them to a folder, and claim_top_level or name_first_free
 * takes the first candidate that can be created. part_file_name and remove_stale_part_files have
 * to agree on the ending ".orvipart", by which leftovers are recognised.
 */
#include "net/received_path.h"

#include "base/fs_path.h"
#include "sys/files.h"

#include <fmt/format.h>

#include <system_error>
#include <vector>

namespace orvi {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

std::unexpected<std::string> bad_path() {
    return std::unexpected(std::string(bad_path_text));
}

} // namespace

std::expected<std::vector<std::string>, std::string> sanitise_rel(std::string_view rel, NameRules rules) {
    if (rel.empty() || is_separator(rel.front()))
        return bad_path();
    for (char c : rel) {
        // Without the cast a UTF-8 byte such as 0xC4 is negative where char is signed, and would
        // pass for a control character.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return bad_path();
    }
    std::vector<std::string> components;
    std::size_t start = 0;
    bool first = true;
    // "a//b/./c/" gives a, b and c: empty parts and a later "." are dropped, while "./a" is
    // refused because its first part is ".".
    while (start <= rel.size()) {
        std::size_t end = start;
        while (end < rel.size() && !is_separator(rel[end]))
            ++end;
        std::string_view part = rel.substr(start, end - start);
        start = end + 1;
        if (first) {
            first = false;
            if (part == ".")
                return bad_path();
        }
        if (!part.empty() && part != ".") {
            // Every component, not only the first: on Windows a later "c:windows" would replace the
            // whole path it is appended to.
            if (!is_plain_name(part, rules))
                return bad_path();
            components.emplace_back(part);
        }
        if (end == rel.size())
            break;
    }
    if (components.empty())
        return bad_path();
    return components;
}

std::expected<fs::path, std::string> join_plain_names(const fs::path &base, std::span<const std::string> names) {
    fs::path joined = base;
    for (const std::string &name : names) {
        // Checked by the native rules even if sanitise_rel was called with others.
        if (!is_plain_name(name, sys::native_name_rules()))
            return bad_path();
        fs::path part = path_from_utf8(name);
        // The checked name is one relative component, so appending it cannot replace the path.
        if (part.has_root_name() || part.has_root_directory() || part.has_parent_path() ||
            part.filename() != part)
            return bad_path();
        joined /= part;
    }
    return joined;
}

bool lies_inside(const fs::path &folder, const fs::path &path) {
    auto inner = path.begin();
    for (const fs::path &part : folder) {
        // A trailing separator of the folder shows as an empty last component.
        if (part.empty())
            continue;
        if (inner == path.end() || *inner != part)
            return false;
        ++inner;
    }
    // The folder is not inside itself: for folder "/r/in", the path "/r/in" ends here, "/r/in/a"
    // passes, and "/r/in/../x" fails in the loop below.
    if (inner == path.end())
        return false;
    for (; inner != path.end(); ++inner) {
        const fs::path &part = *inner;
        if (part.empty() || part == "." || part == ".." || part.has_root_name() || part.has_root_directory())
            return false;
    }
    return true;
}

// "a.tar.gz" splits into "a.tar" and ".gz", so its first numbered name is "a.tar (1).gz";
// ".profile" has no extension.
std::pair<std::string, std::string> split_stem_ext(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

namespace {

// The names tried for `name` in dir: the name itself, then "stem (1).ext", "stem (2).ext", …
// `name` is a plain name, and so is each of these.
fs::path free_name_candidate(const fs::path &dir, std::string_view name, std::uint64_t n) {
    if (n == 0)
        return dir / path_from_utf8(name);
    auto [stem, ext] = split_stem_ext(name);
    return dir / path_from_utf8(fmt::format("{} ({}){}", stem, n, ext));
}

} // namespace

std::expected<fs::path, std::string> claim_top_level(const fs::path &dir, std::string_view name,
                                                     bool folder) {
    if (!is_plain_name(name, sys::native_name_rules()))
        return bad_path();
    auto candidate = [&](std::uint64_t n) { return free_name_candidate(dir, name, n); };
    return sys::create_first_free(candidate, folder ? sys::NewEntry::Folder : sys::NewEntry::File);
}

std::string part_file_name(std::string_view final_name, std::uint64_t n, NameRules rules) {
    std::string suffix = n == 0 ? std::string(".orvipart") : fmt::format(".{}.orvipart", n);
    // The room shrinks as n gains digits. Two long names that differ only in the part cut off get
    // the same start, and n then tells their part files apart.
    std::size_t room = sys::max_name_length - name_length(suffix, rules);
    return std::string(name_start_within(final_name, room, rules)) + suffix;
}

void remove_stale_part_files(const fs::path &folder, fs::file_time_type started) {
    std::error_code ec;
    std::vector<fs::path> stale;
    auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry &entry = *it;
        // Each entry has its own error code: a failure on one file must not set `ec`, which would
        // end the whole walk.
        std::error_code entry_ec;
        if (entry.is_symlink(entry_ec) || !entry.is_regular_file(entry_ec))
            continue;
        if (!path_to_utf8(entry.path().filename()).ends_with(".orvipart"))
            continue;
        auto written = entry.last_write_time(entry_ec);
        if (!entry_ec && written < started)
            stale.push_back(entry.path());
    }
    // Deleting waits until the walk is over, because it is unspecified whether a running directory
    // iterator notices entries removed under it.
    for (const fs::path &part : stale) {
        // For folder/a/b/x.orvipart the climb tries b, then a, and stops before `folder` or at the
        // first directory that is not empty.
        if (!fs::remove(part, ec))
            continue;
        // The folders the killed receive made for it go too once they hold nothing else.
        for (fs::path dir = part.parent_path(); dir != folder && lies_inside(folder, dir); dir = dir.parent_path())
            if (!fs::is_empty(dir, ec) || ec || !fs::remove(dir, ec))
                break;
    }
}

std::expected<fs::path, std::string> name_first_free(sys::UnnamedFile &file, const fs::path &dir,
                                                     std::string_view name) {
    if (!is_plain_name(name, sys::native_name_rules()))
        return bad_path();
    // If "report.txt" and "report (1).txt" are taken, n = 2 gives "report (2).txt". An outcome
    // other than Created or Failed moves on to the next number.
    for (std::uint64_t n = 0; n < sys::max_free_name_tries; ++n) {
        fs::path to = free_name_candidate(dir, name, n);
        auto named = file.name_new(to);
        if (named.outcome == sys::CreateOutcome::Created)
            return to;
        if (named.outcome == sys::CreateOutcome::Failed)
            return std::unexpected(named.error);
    }
    return std::unexpected(std::string(sys::no_free_name_text));
}

} // namespace orvi
