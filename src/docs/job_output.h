#pragma once
// Writing the outputs of document jobs. An output counts as written only once every byte has
// reached the file, the file is synced to the disk and closed without error, and its size is the
// size written; anything less is a failure with the system's message. Jobs hold their output in a
// PendingOutput (output_path.h), so such a failure also removes the partial file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// Writes `bytes` into the output (created beforehand by create_unique_output, or a new file
// inside an output folder); the size written on success.
std::expected<std::uint64_t, std::string> write_output_bytes(const std::filesystem::path& path,
                                                             std::string_view bytes);

// For an output that a library or another program wrote by name: syncs it and checks that it is
// a non-empty regular file; its size on success.
std::expected<std::uint64_t, std::string> finish_written_output(const std::filesystem::path& path);

// An output written and closed without a sync, with the size written.
struct WrittenOutput {
    std::filesystem::path path;
    std::uint64_t size = 0;
};

// Syncs a batch of outputs written with OutputFile::Sync::Later, in one pass at the end (the disk
// then commits them together), and checks that each still has the size written.
std::expected<void, std::string> sync_written_outputs(const std::vector<WrittenOutput>& outputs);

} // namespace orvi
