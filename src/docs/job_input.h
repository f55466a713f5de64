#pragma once
// Reading the files a document job is given. Every job reads its inputs through here, so that no
// FIFO, device or folder named like a document can hold a job for ever, and no file too large for
// memory ends in an allocation failure.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvi {

// The largest input a job reads into memory (2 GiB − 1: it also fits the int sizes some
// libraries take for in-memory documents).
inline constexpr std::uint64_t max_job_input_bytes = (std::uint64_t{1} << 31) - 1;

// "Không đọc được {path}: {reason}", the path shown as UTF-8 text.
std::string unreadable_text(const std::filesystem::path& path, std::string_view reason);

// "{path}: {text}": a failure of one file of a batch, which the text alone would not name.
std::string failure_of_file(const std::filesystem::path& path, std::string_view text);

// The whole file, read without waiting on anything that is not a regular file. The error is
// unreadable_text with the system's message, or with the reason that the path is not a regular
// file or is too large to read into memory.
std::expected<std::shared_ptr<const std::string>, std::string>
read_job_input(const std::filesystem::path& path, std::uint64_t max_bytes = max_job_input_bytes);

// The same checks for an input that a library or another program opens by name itself: the path
// names a regular file of at most max_bytes that can be opened for reading.
std::expected<void, std::string> check_job_input(const std::filesystem::path& path,
                                                 std::uint64_t max_bytes = max_job_input_bytes);

} // namespace orvi
