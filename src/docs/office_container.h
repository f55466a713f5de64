#pragma once
// What an Office input holds, checked before any office sees it: a file named .docx that is not an
// Office document would otherwise be imported as text and "converted" into pages of garbage.

#include <expected>
#include <filesystem>
#include <string>

namespace orvi {

// Whether the content is the container the extension names: a ZIP package holding its content
// types and its main part's folder for .docx/.docm (word/), .xlsx/.xlsm (xl/) and .pptx/.pptm
// (ppt/); an OpenDocument ZIP (mimetype, content.xml) for .odt/.ods/.odp; the OLE2 compound file
// signature for .doc/.xls/.ppt; "{\rtf" for .rtf. A .csv is plain text and passes. The error is
// "Không mở được {name}: file hỏng hoặc không phải file .{ext}", or unreadable_text with the system's
// message when the file cannot be read.
std::expected<void, std::string> check_office_container(const std::filesystem::path& path);

} // namespace orvi
