#include "clipboard/clip_copy.h"

#include "base/fs_path.h"
#include "sys/clipboard.h"

#include <filesystem>

namespace orvi {

std::vector<std::string> existing_final_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> resolved;
    for (const auto& path : paths) {
        std::error_code error;
        auto full = std::filesystem::canonical(path_from_utf8(path), error);
        if (!error)
            resolved.push_back(path_to_utf8(full));
    }
    return resolved;
}

bool copy_clip_back(const ClipEntry& item) {
    if (const auto* text = std::get_if<std::string>(&item.content))
        return sys::clipboard_write_text(*text);
    if (const auto* image = std::get_if<ClipImage>(&item.content))
        return sys::clipboard_write_image(image->width, image->height, image->rgba);
    auto paths = existing_final_paths(std::get<ClipFiles>(item.content).paths);
    if (paths.empty())
        return false;
    return sys::clipboard_write_files(paths);
}

} // namespace orvi
