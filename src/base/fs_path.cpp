#include "base/fs_path.h"

#include "base/utf8.h"

namespace orvi {

std::filesystem::path path_from_utf8(std::string_view text) {
    std::string valid = lossy_utf8(text);
    return std::filesystem::path(std::u8string(valid.begin(), valid.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    // On POSIX the native form is already the byte string; on Windows u8string() converts from UTF-16.
    auto u8 = path.u8string();
    return lossy_utf8(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

} // namespace orvi
