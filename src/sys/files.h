#pragma once
// File operations whose exact semantics matter: exclusive creation and durable writes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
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
    // Closes the file and reports what the system said about the last writes.
    std::expected<void, std::string> close();
    bool valid() const { return m_handle >= 0; }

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

enum class NewEntry { File, Folder };

// Creates the first of candidate(0), candidate(1), … that does not exist yet, as an empty file or a
// folder, choosing and creating in one step so that two writers never get the same name. The
// error is the system's message for a failure other than "exists".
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

// Creates or truncates the file, writes all of `bytes` and flushes them to the disk before
// returning, so that a rename that follows never exposes a file whose content is still in flight.
std::expected<void, std::string> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` to `to`, replacing `to`, and makes the rename itself durable (the folder's entry).
// An error after the rename (the folder could not be flushed) is still an error: the new name is
// in place but may not survive a power cut.
std::expected<void, std::string> rename_replacing(const std::filesystem::path& from,
                                                  const std::filesystem::path& to);

// Renames `from` to `to` only when nothing is at `to`, in one step; Exists when `to` was taken.
CreateResult rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace orvi::sys
