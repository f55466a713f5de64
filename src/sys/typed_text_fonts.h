#pragma once
// The system font files that typed text in edited PDFs is set in.

#include <filesystem>
#include <vector>

namespace orvi::sys {

// The files of Segoe UI, Arial and Tahoma that this system has, in that order, each a TrueType
// file. Where a family is missing, its metric-compatible stand-in counts for it.
std::vector<std::filesystem::path> typed_text_font_files();

} // namespace orvi::sys
