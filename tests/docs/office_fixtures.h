#pragma once
// Office documents for the Office job tests, made from flat ODF text by LibreOffice's own command
// line (not by the code under test) once, and cached beside the test binary for later processes.

#include <filesystem>
#include <string>

namespace orvi::testing {

// The folder with A.docx ("Alpha một", "Alpha hai"), B.docx ("Beta một", "Beta hai"), X.xlsx
// (sheets X1, X2), Y.xlsx (sheets Y1, Y2, Y3) and S.pptx (two slides "Trang chiếu một", "… hai").
// Each sheet's A1 holds "ô" and the sheet's name. Empty when LibreOffice is missing.
const std::filesystem::path& office_fixtures();

// Copies fixture `name` into `dir` as `as` (default: the same name) and returns the new path.
std::filesystem::path copy_office_fixture(const std::string& name, const std::filesystem::path& dir,
                                          const std::string& as = {});

// The text of one page of a PDF, by pdftotext.
std::string pdf_page_text(const std::filesystem::path& pdf, int page);

} // namespace orvi::testing
