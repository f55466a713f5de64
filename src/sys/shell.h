#pragma once
// Opening and revealing paths with the desktop's own handlers, and where received files land.

#include <filesystem>
#include <string>

namespace orvi::sys {

// Opens a file, folder or address with the desktop's default handler; nothing else. Returns at
// once and reports nothing.
void shell_open(const std::string& target);
// Shows a file selected in the file manager (else opens its folder). Returns at once.
void reveal(const std::filesystem::path& path);
// The folder for received files; not created here.
std::filesystem::path received_files_dir();

} // namespace orvi::sys
