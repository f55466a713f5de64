#include "base/text.h"

#include "base/fs_path.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>

namespace orvi {

std::string ellipsize(std::string_view text, std::size_t n) {
    std::u32string scalars = decode_utf8(text);
    std::u32string joined;
    bool pending_blank = false;
    for (char32_t c : scalars) {
        if (is_white_space(c)) {
            pending_blank = !joined.empty();
            continue;
        }
        if (pending_blank)
            joined.push_back(U' ');
        pending_blank = false;
        joined.push_back(c);
    }
    if (joined.size() <= n)
        return encode_utf8(joined);
    joined.resize(n);
    joined.push_back(U'\u2026');
    return encode_utf8(joined);
}

std::string file_display_name(std::string_view text) {
    // std::filesystem applies the platform's own rules: on Windows "\" and "/" with drive and UNC
    // prefixes, elsewhere "/" only. The root name and root directory are not components.
    std::filesystem::path path = path_from_utf8(text);
    std::filesystem::path last;
    for (const auto& part : path.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        last = part;
    }
    if (last.empty() || last == "..")
        return std::string(text);
    return path_to_utf8(last);
}

std::string format_size(std::uint64_t bytes) {
    // fmt rounds with the shortest correct representation, ties to even on the decimal digit.
    if (bytes < 1024)
        return fmt::format("{} B", bytes);
    double value = static_cast<double>(bytes);
    if (bytes < 1024ull * 1024)
        return fmt::format("{:.0f} KB", value / 1024.0);
    if (bytes < 1024ull * 1024 * 1024)
        return fmt::format("{:.1f} MB", value / (1024.0 * 1024.0));
    return fmt::format("{:.2f} GB", value / (1024.0 * 1024.0 * 1024.0));
}

} // namespace orvi
