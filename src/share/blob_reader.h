#pragma once
// The downloader's side of the share blob: records are read, opened and written in order into a
// part file in the destination folder, which takes the file's final name only once the
// whole blob has been read and authenticated.

#include "base/repaint.h"
#include "base/shared.h"
#include "share/share_cipher.h"
#include "share/share_state.h"
#include "sys/files.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace orvi {

// Fills the span exactly from the blob stream, or gives the error's own text.
using ExactRead = std::function<std::expected<void, std::string>(std::span<std::uint8_t>)>;

// The download being written, into a part file beside its saved name. The saved name is taken
// only when the download is complete (the first free one then); until then dropping the PartFile
// closes the part file and removes it, and nothing is left under any other name.
class PartFile {
public:
    // `name` is the sanitised name the saved names are made from (share_saved_name).
    PartFile(std::filesystem::path part_path, sys::OpenFile file, std::filesystem::path folder, std::string name);
    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    ~PartFile();

    const std::filesystem::path& part_path() const { return m_part_path; }
    // Where the complete file landed; empty before complete().
    const std::filesystem::path& final_path() const { return m_final_path; }
    // Writes at `offset` in the file; several threads may write different parts at once.
    std::expected<void, std::string> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Sets room aside on the disk for `bytes` bytes of the file; the system's message for a full disk.
    std::expected<void, std::string> reserve(std::uint64_t bytes);
    // Closes the part file; the system's message when its last writes fail.
    std::expected<void, std::string> close();
    // Moves the closed part file to the first saved name that is free now, never replacing a file;
    // afterwards nothing is removed at the end.
    std::expected<void, std::string> complete();

private:
    std::filesystem::path m_part_path;
    sys::OpenFile m_file;
    std::filesystem::path m_folder;
    std::string m_name;
    std::filesystem::path m_final_path;
    bool m_done = false;
};

struct ShareReader {
    std::uint64_t position = 5; // blob bytes consumed; the magic is read by the caller
    std::uint64_t total = 0;    // the blob length, from the answer's Content-Length
    ExactRead read_exact;
    std::uint64_t frame_counter = 0;
    ShareCipher cipher;
    std::filesystem::path folder; // where the file is saved
    std::optional<PartFile> part;
    Shared<ShareState> share;
    RepaintHandle ctx;
};

// The part file's name for a final name: its extension replaced by "orvipart", or ".orvipart"
// appended when it has none.
std::filesystem::path part_path_for(const std::filesystem::path& final_path);

// Reads every record after the magic and saves the data. The saved file's path, or the error text;
// after a failure past record 0 the PartFile stays in `reader.part` for the caller to drop.
std::expected<std::filesystem::path, std::string> receive_share_stream(ShareReader& reader);

} // namespace orvi
