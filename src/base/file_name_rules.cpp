#include "base/file_name_rules.h"

#include <array>

namespace orvi {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_drive_prefix(std::string_view name) {
    return name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ascii_upper(text[i]) != upper[i])
            return false;
    return true;
}

// The bytes of one character at `pos`: the length of a well-formed sequence, or 1 for a byte that
// starts none (it then stands for one U+FFFD).
struct Char {
    std::size_t bytes;
    bool well_formed;
    bool astral; // outside the Basic Multilingual Plane: two UTF-16 units
};

Char char_at(std::string_view text, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                                                       : 0;
    if (length == 0 || pos + length > text.size())
        return {1, false, false};
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(pos + i) & 0xC0) != 0x80)
            return {1, false, false};
    // Overlong three- and four-byte forms, surrogates and values past U+10FFFF.
    unsigned char second = length > 1 ? byte(pos + 1) : 0;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return {1, false, false};
    return {length, true, length == 4};
}

std::size_t char_length(const Char &c, NameRules rules) {
    if (rules == NameRules::Windows)
        return c.astral ? 2 : 1;
    return c.well_formed ? c.bytes : 3; // U+FFFD takes three bytes
}

} // namespace

bool is_windows_device_name(std::string_view name) {
    std::string_view stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (equals_ignoring_case(stem, device))
            return true;
    if (stem.size() < 4)
        return false;
    std::string_view port = stem.substr(0, 3);
    if (!equals_ignoring_case(port, "COM") && !equals_ignoring_case(port, "LPT"))
        return false;
    std::string_view digit = stem.substr(3);
    if (digit.size() == 1)
        return digit[0] >= '1' && digit[0] <= '9';
    // Windows counts the superscripts ¹ ² ³ as port digits too.
    return digit == "\u00B9" || digit == "\u00B2" || digit == "\u00B3";
}

bool is_plain_name(std::string_view name, NameRules rules) {
    if (name.empty() || name == "." || name == ".." || has_drive_prefix(name))
        return false;
    for (char c : name)
        if (is_separator(c) || is_control(static_cast<unsigned char>(c)))
            return false;
    if (rules == NameRules::Posix)
        return true;
    if (name.find_first_of(":<>\"|?*") != std::string_view::npos)
        return false;
    if (name.back() == '.' || name.back() == ' ')
        return false;
    return !is_windows_device_name(name);
}

std::size_t name_length(std::string_view name, NameRules rules) {
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < name.size();) {
        Char c = char_at(name, pos);
        length += char_length(c, rules);
        pos += c.bytes;
    }
    return length;
}

std::string_view name_start_within(std::string_view name, std::size_t max_length, NameRules rules) {
    std::size_t length = 0, pos = 0;
    while (pos < name.size()) {
        Char c = char_at(name, pos);
        if (length + char_length(c, rules) > max_length)
            break;
        length += char_length(c, rules);
        pos += c.bytes;
    }
    return name.substr(0, pos);
}

namespace {

// Every component of `rest` ('/' or '\' between them, repeated ones allowed) is a plain name.
bool components_are_plain(std::string_view rest, NameRules rules) {
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end]))
            ++end;
        if (end > 0 && !is_plain_name(rest.substr(0, end), rules))
            return false;
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    return true;
}

bool is_plain_absolute_windows_path(std::string_view path) {
    if (path.size() >= 3 && has_drive_prefix(path) && is_separator(path[2]))
        return components_are_plain(path.substr(3), NameRules::Windows);
    if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1]))
        return false;
    // \\server\share\…: the server and the share are plain names as well, which leaves out the
    // device namespaces \\.\ and \\?\ .
    std::string_view rest = path.substr(2);
    std::array<std::string_view, 2> head;
    for (auto &part : head) {
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end]))
            ++end;
        part = rest.substr(0, end);
        if (!is_plain_name(part, NameRules::Windows))
            return false;
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    return components_are_plain(rest, NameRules::Windows);
}

} // namespace

bool is_plain_absolute_path(std::string_view path, NameRules rules) {
    if (rules == NameRules::Windows)
        return is_plain_absolute_windows_path(path);
    // A local name may hold any byte but '/' and NUL, backslashes and colons included: only "."
    // and ".." components are left out, so that the path means what it shows.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos)
        return false;
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace orvi
