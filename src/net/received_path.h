#pragma once
// Where a received file lands: the peer's relative path checked component by component, and a
// free top-level name in the received-files folder.

#include "sys/files.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvi {

inline constexpr const char *bad_path_text = "bad path";

// The plain name components of a peer's relative path ('/' and '\' both separate; empty and "."
// components after the first dropped). "bad path" for a drive or share prefix, a root, a leading
// ".", any "..", a NUL or other control character, or no component at all.
std::expected<std::vector<std::string>, std::string> sanitise_rel(std::string_view rel);

// Stem and extension (with its dot) split at the last dot; a name whose only dot leads is all stem.
std::pair<std::string, std::string> split_stem_ext(std::string_view name);

// Creates the first free name of `name`, "stem (1).ext", "stem (2).ext", … in dir, as a folder or
// an empty file, in one step, so that no existing file is ever overwritten.
std::expected<std::filesystem::path, std::string> claim_top_level(const std::filesystem::path &dir,
                                                                  std::string_view name, bool folder);

// Creates a new, empty part file beside `final_path` ("name.orvipart", "name.1.orvipart", …).
std::expected<std::filesystem::path, std::string> create_part_file(const std::filesystem::path &final_path);

// A part file created as create_part_file does and kept open for writing.
struct PartFile {
    std::filesystem::path path;
    sys::OpenFile file;
};
std::expected<PartFile, std::string> open_part_file(const std::filesystem::path &final_path);

// Gives the complete file `from` the first free name of `name` in dir, as claim_top_level would
// choose it, in one step per name tried, so that no existing file is ever replaced.
std::expected<std::filesystem::path, std::string> rename_to_first_free(const std::filesystem::path &from,
                                                                       const std::filesystem::path &dir,
                                                                       std::string_view name);

} // namespace orvi
