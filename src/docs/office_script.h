#pragma once
// Running the office automation script for one job: the pid file, the 200-ms polls, the timeout
// read at every poll, and the script's error text.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

inline constexpr std::uint64_t office_default_timeout_seconds = 240;
inline constexpr std::string_view office_no_run_text = "Office không chạy được";

// Why a script did not produce the output.
struct OfficeScriptError {
    std::string text;
    // The office did its work but the output could not be written (a full disk): the text is the
    // system's message, and no other way of making the output will fare better.
    bool output_unwritable = false;
};

// Runs the script of `kind` ("word", "excel", "ppt", "mergeword", "mergeexcel") over the inputs
// into `output`, blocking the calling job thread. Success needs exit code 0 and a non-empty regular
// file at `output` (the job has created it empty beforehand). Whatever the script and its office
// leave in the temporary folder is gone when this returns.
std::expected<void, OfficeScriptError> run_office_script(std::string_view kind,
                                                         const std::vector<std::filesystem::path>& inputs,
                                                         const std::filesystem::path& output);

// The size of what Office wrote at `output`: 0 unless it is a regular file (not a link) holding at
// least one byte, the only kind of result an Office job keeps.
std::uint64_t office_output_size(const std::filesystem::path& output);

// The seconds a script may run, from ORVI_OFFICE_TIMEOUT's value: an unsigned decimal integer with
// an optional leading "+"; none, empty, negative, malformed or too large for 64 bits means 240.
std::uint64_t office_timeout_seconds(const char* value);

// The error text of a failed script: the first line of its standard error (decoded leniently) that
// is not empty after trimming white space, trimmed and cut to 120 characters; else
// "Office không chạy được".
std::string office_script_error_text(std::string_view standard_error);

// The pid file of a call: the temporary folder joined with "orvi-office-{process id}-{call}.pid".
std::filesystem::path office_pid_file(std::uint32_t call);

} // namespace orvi
