#pragma once
// Naming the outputs of document jobs: beside the source, never over an existing file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvi {

// The file's size from the file system, 0 when it cannot be queried.
std::uint64_t file_size_of(const std::filesystem::path& path);

// The file name without its last extension, decoded leniently; "file" when there is no file name.
std::string file_stem_or_default(const std::filesystem::path& path);

// The parent folder, "." when the path has none.
std::filesystem::path parent_dir_or_dot(const std::filesystem::path& path);

// The first free name of "stem.ext", "stem (1).ext", "stem (2).ext", … in dir (ext without a dot,
// possibly empty). It only looks: jobs that write use create_unique_output. After
// sys::max_free_name_tries taken names it gives up with sys::no_free_name_text.
std::expected<std::filesystem::path, std::string> unique_output_path(const std::filesystem::path& dir,
                                                                     std::string_view stem,
                                                                     std::string_view ext);

// Picks the first free name by the same rule and creates it in the same step (an empty file, or a
// folder when ext is empty), so two jobs running at once never aim at one output and no existing
// file is overwritten. The error is the system's message.
std::expected<std::filesystem::path, std::string> create_unique_output(const std::filesystem::path& dir,
                                                                       std::string_view stem,
                                                                       std::string_view ext);

// An output that a job has created and is writing: removed again unless the job keeps it,
// so a failed job leaves no partial file behind.
class PendingOutput {
public:
    explicit PendingOutput(std::filesystem::path path) : m_path(std::move(path)) {}
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    PendingOutput(PendingOutput&& other) noexcept : m_path(std::move(other.m_path)), m_kept(other.m_kept) {
        other.m_kept = true;
    }
    ~PendingOutput();

    const std::filesystem::path& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

} // namespace orvi
