/*
 * Looks up environment variables as UTF-16 and hands them out as UTF-8 text or as a filesystem
 * path. Both public functions share one lookup and return nullopt when it yields no value. A path
 * keeps the UTF-16 units unchanged, while text goes through generalized_utf8.
 */
#include "sys/environment.h"

#include "base/utf8.h"
#include "sys/win32/wide.h"

namespace orvi::sys {

namespace {

// UTF-8 of UTF-16 in which an unpaired surrogate keeps its own (invalid) three-byte form.
std::string generalized_utf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone D800 becomes the bytes ED A0 80, so different unpaired surrogates stay
            // distinguishable in the text.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

std::optional<std::wstring> wide_value(const char* name) {
    return win32::env_wide(win32::to_wide(name).c_str(), false);
}

} // namespace

std::optional<std::string> env_text(const char* name) {
    auto value = wide_value(name);
    if (!value)
        return std::nullopt;
    return generalized_utf8(*value);
}

std::optional<std::filesystem::path> env_path(const char* name) {
    auto value = wide_value(name);
    if (!value)
        return std::nullopt;
    return std::filesystem::path(*value);
}

} // namespace orvi::sys
