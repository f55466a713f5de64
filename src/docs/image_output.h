#pragma once
// Writing the outputs of the image jobs: each one created under the first free name, written in
// one go and flushed, and removed again when the write fails.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvi {

// A new file "stem.ext" (or "stem (n).ext") in dir holding `bytes`; its path, or the system's
// message for a failure to create or write it.
std::expected<std::filesystem::path, std::string> write_new_output(const std::filesystem::path& dir,
                                                                   std::string_view stem,
                                                                   std::string_view ext,
                                                                   std::string_view bytes);

// A file that must not exist yet (a page image inside a folder the job made) holding `bytes`.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace orvi
