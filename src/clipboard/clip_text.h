#pragma once
// The texts the "Clipboard" tab shows for an item: kind, age, content line and meta line.

#include "clipboard/clip_entry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvi {

// "Link", "Văn bản", "Ảnh" or "Tệp".
std::string_view clip_kind_label(const ClipContent& content);

// "Vừa xong", "N phút trước" or "N giờ trước" for an age in whole seconds.
std::string clip_age_text(std::uint64_t seconds);

// The line under the content: the kind with " · Đã ghim", or the kind and the age.
std::string clip_meta_line(const ClipEntry& item, std::uint64_t age_seconds);

// The content column of a text or file-list item, normalised for drawing; empty for an image.
std::string clip_content_text(const ClipContent& content);

// "W × H" of an image.
std::string clip_image_size_text(const ClipImage& image);

} // namespace orvi
