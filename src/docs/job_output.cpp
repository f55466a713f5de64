/*
 * Decides whether an output may be reported as written. The three functions differ in who wrote
 * the file: this code from bytes in memory, a library or program by name, or a batch that put off
 * its sync.
 */
#include "docs/job_output.h"

#include "sys/files.h"

namespace orvi {

std::expected<std::uint64_t, std::string> write_output_bytes(const std::filesystem::path& path,
                                                             std::string_view bytes) {
    auto file = sys::OutputFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    if (auto written = file->write(bytes); !written)
        return std::unexpected(written.error());
    return file->finish();
}

std::expected<std::uint64_t, std::string> finish_written_output(const std::filesystem::path& path) {
    auto size = sys::sync_written_file(path);
    if (!size)
        return size;
    // A program can leave the file created but unfilled, so a sync that succeeds on 0 bytes is
    // still a failure.
    if (*size == 0)
        return std::unexpected(std::string("file kết quả rỗng"));
    return size;
}

// Stops at the first bad output, so those after it are not synced here.
std::expected<void, std::string> sync_written_outputs(const std::vector<WrittenOutput>& outputs) {
    for (const WrittenOutput& output : outputs) {
        auto size = sys::sync_written_file(output.path);
        if (!size)
            return std::unexpected(size.error());
        if (*size != output.size)
            return std::unexpected(std::string("kích thước file kết quả không khớp"));
    }
    return {};
}

} // namespace orvi
