#include "base/input_text.h"

#include "base/utf8.h"

namespace orvi {

std::string trim_white_space(std::string_view text) {
    std::u32string scalars = decode_utf8(text);
    std::size_t begin = 0, end = scalars.size();
    while (begin < end && is_white_space(scalars[begin]))
        ++begin;
    while (end > begin && is_white_space(scalars[end - 1]))
        --end;
    // Re-encoding keeps valid UTF-8 as it was; only the trimmed ends are gone.
    return encode_utf8(std::u32string_view(scalars).substr(begin, end - begin));
}

std::optional<std::string> bookmark_path_from_input(std::string_view input) {
    std::string path = trim_white_space(input);
    std::size_t begin = 0, end = path.size();
    while (begin < end && path[begin] == '"')
        ++begin;
    while (end > begin && path[end - 1] == '"')
        --end;
    path = path.substr(begin, end - begin);
    if (path.empty())
        return std::nullopt;
    return path;
}

} // namespace orvi
