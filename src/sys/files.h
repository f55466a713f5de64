#pragma once
// File operations whose exact semantics matter: exclusive creation and durable writes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace orvi::sys {

enum class CreateOutcome { Created, Exists, Failed };

struct CreateResult {
    CreateOutcome outcome = CreateOutcome::Failed;
    std::string error; // the system's message when Failed
};

// Creates an empty file that did not exist before, in one step (O_EXCL / CREATE_NEW).
CreateResult create_new_file(const std::filesystem::path& path);

// An open file, read or written through its own handle and closed when it goes.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(std::intptr_t handle) : m_handle(handle) {}
    OpenFile(OpenFile&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    // Up to dest.size() bytes; 0 at the end of the file.
    std::expected<std::size_t, std::string> read_some(std::span<std::uint8_t> dest);
    std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes);
    // The same at an offset of their own instead of the file's position (which is left undefined),
    // so that several threads may read or write different parts of one open file at once.
    std::expected<std::size_t, std::string> read_some_at(std::uint64_t offset, std::span<std::uint8_t> dest);
    std::expected<void, std::string> write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Sets aside room on the disk for the first `bytes` bytes of a file about to be written,
    // without changing its size, so that the writes need not find room as they go; the system's
    // message when the disk has not that room. A file system that cannot set room aside is no
    // error: the writes then take room as before. Nothing is set aside in a file system held in
    // memory, where it would cost more than it saves.
    std::expected<void, std::string> reserve(std::uint64_t bytes);
    // Closes the file and reports what the system said about the last writes.
    std::expected<void, std::string> close();
    // Flushes what was written to the disk, then closes the file; the system's message when
    // either fails.
    std::expected<void, std::string> sync_and_close();
    bool valid() const { return m_handle >= 0; }
    // The system's descriptor or handle, still owned by this file; -1 once closed.
    std::intptr_t handle() const { return m_handle; }

private:
    std::intptr_t m_handle = -1;
};

struct CreateOpenResult {
    CreateOutcome outcome = CreateOutcome::Failed;
    std::string error; // the system's message when Failed
    OpenFile file;     // open for writing when Created
};

// Creates a file that did not exist before and opens it for writing, in one step.
CreateOpenResult create_and_open_new_file(const std::filesystem::path& path);

// Opens an existing file for reading.
std::expected<OpenFile, std::string> open_for_reading(const std::filesystem::path& path);

// Opens an existing file for writing, from its start, without truncating it.
std::expected<OpenFile, std::string> open_for_writing(const std::filesystem::path& path);

enum class NewEntry { File, Folder };

// How many names a search for a free one tries before it gives up with no_free_name_text. A name
// that the system reports as taken whatever is added to it (a device name on Windows) must end
// the search instead of holding its thread for ever.
inline constexpr std::uint64_t max_free_name_tries = 10000;
inline constexpr const char* no_free_name_text = "không tìm được tên tệp còn trống";

// Creates the first of candidate(0), candidate(1), … that does not exist yet, as an empty file or a
// folder, choosing and creating in one step so that two writers never get the same name. The
// error is the system's message for a failure other than "exists", or no_free_name_text after
// max_free_name_tries names.
std::expected<std::filesystem::path, std::string>
create_first_free(const std::function<std::filesystem::path(std::uint64_t)>& candidate, NewEntry kind);

enum class ReadOutcome { Read, Missing, Failed };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Failed;
    std::string bytes; // the whole file when Read
    std::string error; // the system's message when Failed
};

// Reads a whole regular file. Missing only when nothing is at the path (a dangling link included).
ReadResult read_whole_file(const std::filesystem::path& path);

enum class InputOutcome { Read, Missing, NotRegular, TooLarge, Failed };

struct InputResult {
    InputOutcome outcome = InputOutcome::Failed;
    std::string bytes; // the whole file when Read
    std::string error; // the system's message when Failed
};

// Reads a whole file that outside input names, without ever waiting on it: a FIFO, a device or a
// folder is refused before one byte is read (NotRegular), and so is a file of more than
// `max_bytes` bytes (TooLarge), as is one whose buffer cannot be allocated.
InputResult read_input_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Why a read or check did not succeed, for showing: the system's message, or why the file is refused.
std::string input_failure_reason(const InputResult& result);

// Whether the path names a regular file (after links) that can be opened for reading without
// waiting; for inputs that a library or another program opens by name itself.
InputResult check_input_file(const std::filesystem::path& path, std::uint64_t max_bytes);

struct CloseStdioFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, CloseStdioFile>;

struct InputStream {
    InputOutcome outcome = InputOutcome::Failed;
    std::string error;      // the system's message when Failed
    StdioFile file;         // open for reading at its start when Read
    std::uint64_t size = 0; // the file's size when it was opened
};

// The checks of read_input_file for a library that reads the file as it goes, through C's stdio:
// the file that was opened and checked is the one read, never opened again by name.
InputStream open_input_stream(const std::filesystem::path& path, std::uint64_t max_bytes);

// The size now of the file behind an open stream.
std::expected<std::uint64_t, std::string> stream_file_size(std::FILE* file);

// A file being written whose end is checked: every byte reaches the file, the file is flushed to
// the disk and closed without error, and its size on the disk is the number of bytes written.
// Writes are gathered in memory and handed to the system in large blocks; where the system can,
// the disk starts on each block while the next is made, so that the sync at the end waits only
// for the last of them.
class OutputFile {
public:
    // Opens (and truncates) an existing or new file for writing.
    static std::expected<OutputFile, std::string> open(const std::filesystem::path& path);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // The first failure is kept: every later write and finish() report it again.
    std::expected<void, std::string> write(std::string_view bytes);
    // Writes what is gathered, syncs, compares the size and closes; the size written on success.
    std::expected<std::uint64_t, std::string> finish();
    // The same without the sync: the file is handed back open, for the caller to sync with
    // OpenFile::sync_and_close while it writes its next output.
    struct Unsynced {
        OpenFile file;
        std::uint64_t size = 0;
    };
    std::expected<Unsynced, std::string> finish_unsynced();

private:
    explicit OutputFile(std::intptr_t handle) : m_handle(handle) {}
    std::expected<void, std::string> drain();
    std::expected<void, std::string> write_all(std::string_view bytes);
    // Writes what is gathered and checks the size; the handle stays open.
    std::expected<void, std::string> complete();
    // Asks the disk to start on what was written since the last call (nothing where it cannot).
    void start_writeback();
    // The error of a write after the file was closed.
    static std::string closed_error();

    std::intptr_t m_handle = -1; // the system's descriptor or handle; -1 once closed
    std::string m_pending;
    std::uint64_t m_written = 0;
    std::uint64_t m_written_back = 0; // bytes the disk was asked to start on
    std::string m_error;
};

// Creates or truncates the file, writes all of `bytes` and flushes them to the disk before
// returning, so that a rename that follows never exposes a file whose content is still in flight.
std::expected<void, std::string> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Flushes a file that another writer (a library, another program) has written and closed to the
// disk; its size on success.
std::expected<std::uint64_t, std::string> sync_written_file(const std::filesystem::path& path);

// Renames `from` to `to`, replacing `to`, and makes the rename itself durable (the folder's entry).
// An error after the rename (the folder could not be flushed) is still an error: the new name is
// in place but may not survive a power cut.
std::expected<void, std::string> rename_replacing(const std::filesystem::path& from,
                                                  const std::filesystem::path& to);

// Renames `from` to `to` only when nothing is at `to`, in one step; Exists when `to` was taken.
CreateResult rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace orvi::sys
