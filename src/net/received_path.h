#pragma once
// Where a received file lands: the peer's relative path checked component by component, and a
// free top-level name in the received-files folder.

#include "sys/file_names.h"
#include "sys/files.h"
#include "sys/unnamed_file.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvi {

// The plain name components of a peer's relative path ('/' and '\' both separate; empty and "."
// components after the first dropped). "bad path" for a root (a leading separator, a share
// prefix), a leading ".", a NUL or other control character, no component at all, or any
// component that is_plain_name refuses by the given rules (a drive prefix or ".." anywhere; on
// Windows also streams, device names, trailing dots and blanks and the characters Windows refuses).
std::expected<std::vector<std::string>, std::string>
sanitise_rel(std::string_view rel, NameRules rules = sys::native_name_rules());

// base followed by each name as one more component, "bad path" when a name is not a single plain
// component there: nothing it holds can replace or leave base.
std::expected<std::filesystem::path, std::string> join_plain_names(const std::filesystem::path &base,
                                                                   std::span<const std::string> names);

// Whether `path` names an entry below `folder`, compared component by component as written
// (no "." or ".." and no second root after the folder's own components).
bool lies_inside(const std::filesystem::path &folder, const std::filesystem::path &path);

// Stem and extension (with its dot) split at the last dot; a name whose only dot leads is all stem.
std::pair<std::string, std::string> split_stem_ext(std::string_view name);

// Creates the first free name of `name`, "stem (1).ext", "stem (2).ext", … in dir, as a folder or
// an empty file, in one step, so that no existing file is ever overwritten.
std::expected<std::filesystem::path, std::string> claim_top_level(const std::filesystem::path &dir,
                                                                  std::string_view name, bool folder);

// The name of the n-th part file tried for a file named final_name: "name.orvipart", then
// "name.1.orvipart", …, with the start of the name kept only as far as the whole stays within
// sys::max_name_length, so that a final name of any allowed length has a part file.
std::string part_file_name(std::string_view final_name, std::uint64_t n, NameRules rules = sys::native_name_rules());

// Removes the part files left in `folder` and its subfolders by a receive that never ended (the
// program was killed): every "….orvipart" last written before `started`, when this run began to
// receive, and then each folder that held one and is empty without it, up to `folder`. A part
// file of this run is written after `started` and stays.
void remove_stale_part_files(const std::filesystem::path &folder, std::filesystem::file_time_type started);

// Gives the complete file the first free name of `name` in dir, as claim_top_level would choose
// it, in one step per name tried, so that no existing file is ever replaced; at most
// sys::max_free_name_tries names.
std::expected<std::filesystem::path, std::string> name_first_free(sys::UnnamedFile &file,
                                                                  const std::filesystem::path &dir,
                                                                  std::string_view name);

} // namespace orvi
