#include "share/share_name.h"

#include "base/file_name_rules.h"
#include "base/utf8.h"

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

std::size_t utf8_length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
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
    std::size_t bytes = 0, keep = 0;
    while (keep < s.size() && bytes + utf8_length(s[keep]) <= share_name_max_bytes)
        bytes += utf8_length(s[keep++]);
    s.resize(keep);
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

} // namespace orvi
