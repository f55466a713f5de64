/*
 * Runs the office automation script once per call and turns its end into success or a short error
 * text. run_office_script picks a pid file of its own, starts the script and polls it until it
 * ends, polling fails or the time limit passes. Whichever way that loop ends, the pid file and the
 * work folder beside it are removed. The helpers read the recorded pid, the time limit and the
 * first line with text from the script's error output.
 */
#include "docs/office_script.h"

#include "base/fs_path.h"
#include "base/utf8.h"
#include "sys/environment.h"
#include "sys/net_identity.h"
#include "sys/office.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

namespace orvi {

namespace fs = std::filesystem;

namespace {

// One number per call, so that jobs running at once never share a pid file.
std::atomic<std::uint32_t> office_call_counter{0};

constexpr auto poll_interval = std::chrono::milliseconds(200);

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The script keeps its office's files in a folder beside its pid file; it is gone however the
// script ended.
void remove_script_leftovers(const fs::path& pid_file) {
    remove_quietly(pid_file);
    std::error_code ec;
    fs::remove_all(sys::office_work_folder(pid_file), ec);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. A ten-digit number
    // above that, such as 4294967296, is turned down after the loop.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string_view trim_ascii(std::string_view text) {
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint32_t> read_recorded_pid(const fs::path& pid_file) {
    std::ifstream in(pid_file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than 64 bytes puts the stream into a failed state, which is expected here;
    // gcount() tells how much was really read. An empty file gives an empty text and so no pid.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parse_u32(trim_ascii(text));
}

} // namespace

// Returns 0 for anything that is not a usable result: missing, empty, unreadable or not a regular
// file. symlink_status does not follow links, so a symbolic link gives 0 even when its target is a
// full file.
std::uint64_t office_output_size(const fs::path& output) {
    std::error_code ec;
    auto status = fs::symlink_status(output, ec);
    if (ec || status.type() != fs::file_type::regular)
        return 0;
    auto size = fs::file_size(output, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// Takes plain digits with an optional leading "+"; null, empty, signed negative or otherwise
// malformed text gives the default. "0" is a valid number and is returned as zero.
std::uint64_t office_timeout_seconds(const char* value) {
    if (!value)
        return office_default_timeout_seconds;
    std::string_view text(value);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return office_default_timeout_seconds;
    std::uint64_t seconds = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return office_default_timeout_seconds;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the sum cannot wrap. 18446744073709551615 is still
        // accepted, while a last digit of 6 exceeds the limit and gives the default.
        if (seconds > (UINT64_MAX - digit) / 10)
            return office_default_timeout_seconds;
        seconds = seconds * 10 + digit;
    }
    return seconds;
}

// Returns the first line that is not blank, trimmed and cut to 120 characters. The cut is made on
// decoded characters, so it cannot split a UTF-8 sequence. If there is no such line, the general
// text that Office did not run is used.
std::string office_script_error_text(std::string_view standard_error) {
    std::string text = lossy_utf8(standard_error);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::u32string line = decode_utf8(std::string_view(text).substr(start, end - start));
        // Set before the blank-line test so that `continue` moves on. After the last line it
        // becomes size + 1, which ends the loop.
        start = end + 1;
        std::size_t first = 0, last = line.size();
        while (first < last && is_white_space(line[first]))
            ++first;
        while (last > first && is_white_space(line[last - 1]))
            --last;
        if (first == last)
            continue;
        std::u32string piece = line.substr(first, std::min<std::size_t>(last - first, 120));
        return encode_utf8(piece);
    }
    return std::string(office_no_run_text);
}

// The process id separates programs and the call number separates calls in one of them: the third
// call in process 4321 gets "orvi-office-4321-2.pid", as counting starts at 0.
fs::path office_pid_file(std::uint32_t call) {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    return temp / fmt::format("orvi-office-{}-{}.pid", sys::process_id(), call);
}

std::expected<void, OfficeScriptError> run_office_script(std::string_view kind,
                                                         const std::vector<fs::path>& inputs,
                                                         const fs::path& output) {
    auto failed = [](std::string text, bool unwritable = false) {
        return std::unexpected(OfficeScriptError{std::move(text), unwritable});
    };
    // The script splits ORVI_IN at "|": an input whose path holds one would be split into others.
    for (const fs::path& input : inputs) {
        if (path_to_utf8(input).find('|') != std::string::npos)
            return failed(
                fmt::format("Đường dẫn có ký tự “|”, không dùng được: {}", path_to_utf8(input.filename())));
    }
    fs::path pid_file = office_pid_file(office_call_counter.fetch_add(1));
    // Process ids are reused, so an old file may bear this name; its pid would be taken at a
    // timeout for the office of this call.
    remove_script_leftovers(pid_file);

    auto script = sys::OfficeScript::start({std::string(kind), inputs, output, pid_file});
    if (!script)
        return failed(script.error());

    auto started = std::chrono::steady_clock::now();
    while (true) {
        auto state = script->poll();
        // The state of the script is unknown once polling fails, so it is ended before its files
        // are removed.
        if (!state) {
            script->terminate();
            remove_script_leftovers(pid_file);
            return failed(state.error());
        }
        if (*state) {
            remove_script_leftovers(pid_file);
            const sys::OfficeScriptEnd& end = **state;
            // A zero exit code with an empty output is still a failure.
            if (end.exit_code == 0 && office_output_size(output) > 0)
                return {};
            return failed(office_script_error_text(end.standard_error),
                          end.exit_code == sys::office_output_write_failed);
        }
        std::optional<std::string> timeout = sys::env_text("ORVI_OFFICE_TIMEOUT");
        std::uint64_t limit = office_timeout_seconds(timeout ? timeout->c_str() : nullptr);
        auto elapsed = std::chrono::steady_clock::now() - started;
        // Compared in floating point because a very large limit would overflow the clock's integer
        // ticks.
        if (elapsed > std::chrono::duration<double>(static_cast<double>(limit))) {
            // Read before the clean-up below deletes the file. Without a readable pid just the
            // script itself is ended.
            auto recorded = read_recorded_pid(pid_file);
            script->terminate();
            if (recorded)
                script->kill_recorded_office(*recorded);
            remove_script_leftovers(pid_file);
            return failed(fmt::format("Office không phản hồi sau {} giây", limit));
        }
        // A script's end or a passed limit is therefore noticed up to about 200 ms late.
        std::this_thread::sleep_for(poll_interval);
    }
}

} // namespace orvi
