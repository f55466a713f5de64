#pragma once
// The office suite behind the Office jobs: the automation script of this platform as a child
// process, the kill of the office process it recorded, and LibreOffice's command-line conversion.
//
// Windows runs the PowerShell script that drives Microsoft Office over COM, passed as an encoded
// command without a console window, and kills by id with taskkill. Linux runs the Python script
// that drives LibreOffice over its UNO bridge; the script and the soffice it starts share a
// process group of their own, which a timeout kills whole, and the script ends it and removes its
// files when this process goes away.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::sys {

// What the script is given (its four environment variables, added to the inherited environment).
struct OfficeScriptJob {
    std::string kind;                          // ORVI_KIND
    std::vector<std::filesystem::path> inputs; // ORVI_IN, joined with "|"
    std::filesystem::path output;              // ORVI_OUT
    std::filesystem::path pid_file;            // ORVI_PIDFILE
};

// The exit code with which the script reports that it could not write the output itself (its
// standard error then holds the system's message, such as a full disk's).
inline constexpr int office_output_write_failed = 3;

// The folder of the script's own files (the office's profile and temporary files, its result on
// the way to the output): the pid file's path with ".d" added. The script makes it; whoever
// removes the pid file removes it too.
std::filesystem::path office_work_folder(const std::filesystem::path& pid_file);

struct OfficeScriptEnd {
    int exit_code = -1; // -1 when it did not exit normally
    std::string standard_error;
};

// A running automation script; killed when the object goes while it still runs.
class OfficeScript {
public:
    // Starts the script; the error is the system's message.
    static std::expected<OfficeScript, std::string> start(const OfficeScriptJob& job);

    OfficeScript(OfficeScript&& other) noexcept;
    OfficeScript& operator=(OfficeScript&&) = delete;
    OfficeScript(const OfficeScript&) = delete;
    OfficeScript& operator=(const OfficeScript&) = delete;
    ~OfficeScript();

    // Without waiting: none while the script runs; once it has ended, its exit code and its whole
    // standard error. The error is the system's message when asking fails.
    std::expected<std::optional<OfficeScriptEnd>, std::string> poll();

    // Ends the script at once (on Linux with everything in its process group) and reaps it.
    void terminate();

    // The office process the script recorded: killed only when that id still names a process
    // started after the script (so an office that ran before the job is never touched).
    void kill_recorded_office(std::uint32_t pid) const;

private:
    OfficeScript() = default;
    std::int64_t m_process = -1; // the process id (Linux) or handle (Windows)
    std::int64_t m_error_pipe = -1;
    std::uint64_t m_started = 0; // the script's start time as the system counts it
    std::string m_error_bytes;
    bool m_ended = false;
};

// The LibreOffice program for the conversion fallback: the first candidate that exists.
std::optional<std::filesystem::path> find_libreoffice();

// What LibreOffice's command-line conversion ended with: its exit code and the PDF it was to write.
struct LibreOfficeRun {
    int exit_code = -1;
    std::filesystem::path pdf; // inside the work folder; may be missing
};

// Runs LibreOffice's command-line conversion of `source` to PDF, without a window, and waits for
// its end (no time limit). Everything it writes stays in `work_dir`, an empty folder of this
// conversion's own: a user profile of its own (so that conversions run side by side), its
// temporary files and the PDF. It ends when this process does. The error is the system's message
// when it cannot be started.
std::expected<LibreOfficeRun, std::string> run_libreoffice_to_pdf(const std::filesystem::path& program,
                                                                  const std::filesystem::path& work_dir,
                                                                  const std::filesystem::path& source);

// The text's UTF-16 code units, each low byte first (beyond U+FFFF as surrogate pairs).
std::string utf16le_bytes(std::string_view text);

// ORVI_IN's value: the inputs' native paths joined with "|".
std::filesystem::path::string_type joined_script_inputs(const OfficeScriptJob& job);

// PowerShell's arguments that run `script`: "-NoProfile", "-NonInteractive", "-ExecutionPolicy",
// "Bypass", "-EncodedCommand" and the Base64 text (standard alphabet, padded) of its UTF-16LE bytes.
std::vector<std::string> powershell_script_arguments(std::string_view script);

} // namespace orvi::sys
