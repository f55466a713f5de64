#pragma once
// The edited copy of a PDF: the annotator's marks as page content, the pages in the arranger's
// order with their added rotations. The source is only ever read.

#include "pdfedit/annotation.h"
#include "pdfedit/page_order.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace orvi {

// 1-based page number → the page's marks in drawing order.
using PageAnnotations = std::map<std::uint32_t, std::vector<Annotation>>;

// Writes the copy to `output` (created or emptied). Errors: "Không đọc được PDF: {}", "PDF có mật
// khẩu, chưa hỗ trợ", "Không còn trang nào để lưu", the font's texts, the library's or the
// system's text.
std::expected<void, std::string> save_edited_pdf(const std::filesystem::path& source,
                                                 std::span<const PageOrderEntry> page_order,
                                                 const PageAnnotations& annotations,
                                                 const std::filesystem::path& output);

// The copy's name in the source's folder: "{stem} (đã sửa).pdf", then "{stem} (đã sửa {n}).pdf"
// for n = 1, 2, …; "file" stands for a missing stem.
std::filesystem::path edited_copy_candidate(const std::filesystem::path& source, std::uint64_t n);

// Creates the first free candidate in one step (never over an existing file, never the name of a
// save running at the same time), writes the copy into it and returns its path; a failed save
// removes what it created.
std::expected<std::filesystem::path, std::string> save_edited_copy(const std::filesystem::path& source,
                                                                   std::span<const PageOrderEntry> page_order,
                                                                   const PageAnnotations& annotations);

} // namespace orvi
