#pragma once
// The kind of a dropped file, by its lower-cased last extension.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orvi {

enum class FileKind : std::uint8_t { Word = 0, Excel = 1, PowerPoint = 2, Pdf = 3, Image = 4, Heic = 5, Other = 6 };

FileKind file_kind_of(const std::filesystem::path& path);

// Copies of the inputs whose kind is accepted, in their order.
std::vector<std::filesystem::path> collect_job_inputs(std::span<const std::filesystem::path> inputs,
                                                      std::span<const FileKind> accepted);

// The index of the next input from `from` on whose kind is accepted, or inputs.size() when none is.
std::size_t first_accepted_input(std::span<const std::filesystem::path> inputs, std::size_t from,
                                 std::span<const FileKind> accepted);

} // namespace orvi
