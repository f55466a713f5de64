#pragma once
// A new file that no name shows while it is written, and that takes its name in one step once it
// is complete: nobody ever finds a partial file under the name it is meant to have.
//
// Where the system and the file system allow it the file has no name at all until then (Linux's
// O_TMPFILE, linked in when complete): one directory entry per file, and nothing left behind when
// the program dies. Elsewhere it is written as a part file beside its final name and renamed.

#include "sys/files.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace orvi::sys {

enum class Hiding {
    Unnamed,  // no name until it is complete, where the file system has such files
    PartFile, // always a part file (the only kind on Windows)
};

class UnnamedFile {
public:
    // Creates the file in `folder`: with no name when `wanted` is Unnamed and the file system can,
    // else as the first free of part_name(0), part_name(1), … (at most max_free_name_tries).
    static std::expected<UnnamedFile, std::string>
    create(const std::filesystem::path& folder,
           const std::function<std::filesystem::path(std::uint64_t)>& part_name,
           Hiding wanted = Hiding::Unnamed);

    UnnamedFile(UnnamedFile&& other) noexcept;
    UnnamedFile& operator=(UnnamedFile&& other) noexcept;
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;
    // A file that never took its name goes: its part file is removed, an unnamed one just closed.
    ~UnnamedFile();

    // How this file is kept out of sight (Unnamed only where the file system took it so).
    Hiding hiding() const { return m_part.empty() ? Hiding::Unnamed : Hiding::PartFile; }

    std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes);

    // Gives the complete file the name `path` only when nothing is there, in one step, and closes
    // it. Exists when the name is taken: the file keeps waiting, and another name may be tried.
    // Failed, with the system's message, when the name could not be given or the file did not
    // close cleanly; the file then goes with this object.
    CreateResult name_new(const std::filesystem::path& path);

    // Gives the complete file the name `path`, replacing a file there, and closes it. For a folder
    // of the caller's own: an unnamed file's old namesake goes just before it takes the name.
    std::expected<void, std::string> name_replacing(const std::filesystem::path& path);

private:
    UnnamedFile(OpenFile file, std::filesystem::path part)
        : m_file(std::move(file)), m_part(std::move(part)) {}

    static std::expected<UnnamedFile, std::string>
    create_part_file(const std::function<std::filesystem::path(std::uint64_t)>& part_name);
    CreateResult name_part_file(const std::filesystem::path& path, bool replace);
    void discard();

    OpenFile m_file;
    std::filesystem::path m_part; // the part file's name; empty for an unnamed file
    bool m_named = false;
};

} // namespace orvi::sys
