#include "share/share_name.h"

#include "base/file_name_rules.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvi {

namespace {

bool replaced(char32_t c) {
    switch (c) {
    case U'\\':
    case U'/':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    }
}

// One pass of trimming white space, then dots; true when it removed anything.
bool trim_once(std::u32string& s) {
    std::size_t before = s.size();
    auto trim = [&s](auto drop) {
        std::size_t a = 0, b = s.size();
        while (a < b && drop(s[a]))
            ++a;
        while (b > a && drop(s[b - 1]))
            --b;
        s = s.substr(a, b - a);
    };
    trim([](char32_t c) { return is_white_space(c); });
    trim([](char32_t c) { return c == U'.'; });
    return s.size() != before;
}

} // namespace

std::string sanitize_share_name(std::string_view name, NameRules rules) {
    std::u32string s = decode_utf8(name);
    for (char32_t& c : s)
        if (replaced(c))
            c = U'_';
    // " . " loses its blanks, then its dot, and would keep a blank after a single pass.
    while (trim_once(s)) {
    }
    if (s.size() > share_name_max_chars)
        s.resize(share_name_max_chars);
    // The cut may have left a blank or a dot at the end, which Windows would drop.
    while (trim_once(s)) {
    }
    if (s.empty())
        return "file";
    std::string out = encode_utf8(s);
    // Opened under its own name, "nul.txt" would be the null device and "COM1" a serial port.
    if (rules == NameRules::Windows && is_windows_device_name(out))
        out.insert(out.begin(), '_');
    return out;
}

std::string share_saved_name(std::string_view name, std::uint64_t n, NameRules rules) {
    std::string counter = n == 0 ? std::string() : fmt::format(" ({})", n);
    std::size_t dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    std::string_view ext = name.substr(stem.size());
    // Room for the stem beside the counter and the longer of the extension and the part file's.
    std::size_t ending = name_length(counter, rules) + std::max(name_length(ext, rules), part_ending.size());
    if (ending >= sys::max_name_length) {
        // An extension that long is no extension to keep: the name is cut as a whole.
        stem = name;
        ext = {};
        ending = name_length(counter, rules) + part_ending.size();
    }
    std::string kept(name_start_within(stem, sys::max_name_length - ending, rules));
    if (kept.size() < stem.size()) {
        // Windows drops a blank or a dot at the end of what is left before the counter or dot.
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '.'))
            kept.pop_back();
        if (kept.empty())
            kept = "file";
    }
    return kept + counter + std::string(ext);
}

} // namespace orvi
