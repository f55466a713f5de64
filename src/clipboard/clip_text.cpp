#include "clipboard/clip_text.h"

#include "base/text.h"
#include "base/utf8.h"

#include <fmt/format.h>

namespace orvi {

namespace {

inline constexpr std::size_t text_preview_chars = 90;

// The start of a text long enough to give the same preview as the whole text: the preview needs
// 91 visible characters, and a decomposed letter may take several scalars before composition.
std::string_view preview_prefix(std::string_view text) {
    constexpr std::size_t enough = (text_preview_chars + 1) * 4;
    std::size_t visible = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        // Decode one scalar (lenient), only to find its end and whether it is white space.
        unsigned char lead = static_cast<unsigned char>(text[pos]);
        std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        pos = std::min(text.size(), pos + len);
        std::u32string one = decode_utf8(text.substr(start, pos - start));
        bool white = !one.empty() && is_white_space(one.front());
        if (!white && ++visible > enough)
            return text.substr(0, start);
    }
    return text;
}

} // namespace

std::string_view clip_kind_label(const ClipContent& content) {
    if (std::holds_alternative<ClipImage>(content))
        return "Ảnh";
    if (std::holds_alternative<ClipFiles>(content))
        return "Tệp";
    const auto& text = std::get<std::string>(content);
    if (text.starts_with("http://") || text.starts_with("https://"))
        return "Link";
    return "Văn bản";
}

std::string clip_age_text(std::uint64_t seconds) {
    if (seconds < 45)
        return "Vừa xong";
    if (seconds < 3600)
        return fmt::format("{} phút trước", (seconds + 30) / 60);
    return fmt::format("{} giờ trước", seconds / 3600);
}

std::string clip_meta_line(const ClipEntry& item, std::uint64_t age_seconds) {
    std::string_view kind = clip_kind_label(item.content);
    if (item.pinned)
        return fmt::format("{} · Đã ghim", kind);
    return fmt::format("{} · {}", kind, clip_age_text(age_seconds));
}

std::string clip_content_text(const ClipContent& content) {
    if (const auto* text = std::get_if<std::string>(&content))
        return ellipsize(to_nfc(preview_prefix(*text)), text_preview_chars);
    const auto* files = std::get_if<ClipFiles>(&content);
    if (!files)
        return {};
    std::string line;
    std::size_t shown = std::min<std::size_t>(files->paths.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            line += ", ";
        line += file_display_name(files->paths[i]);
    }
    if (files->paths.size() > 3)
        line += fmt::format(" +{}", files->paths.size() - 3);
    return to_nfc(line);
}

std::string clip_image_size_text(const ClipImage& image) {
    return fmt::format("{} × {}", image.width, image.height);
}

} // namespace orvi
