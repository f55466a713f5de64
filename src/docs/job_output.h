#pragma once
// Writing the outputs of document jobs. An output counts as written only once every byte has
// reached the file, the file is synced to the disk and closed without error, and its size is the
// size written; anything less is a failure with the system's message. Jobs hold their output in a
// PendingOutput (output_path.h), so such a failure also removes the partial file.

#include "base/channel.h"
#include "sys/files.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>

namespace orvi {

// Writes `bytes` into the output (created beforehand by create_unique_output, or a new file
// inside an output folder); the size written on success.
std::expected<std::uint64_t, std::string> write_output_bytes(const std::filesystem::path& path,
                                                             std::string_view bytes);

// For an output that a library or another program wrote by name: syncs it and checks that it is
// a non-empty regular file; its size on success.
std::expected<std::uint64_t, std::string> finish_written_output(const std::filesystem::path& path);

// The syncs of a job that writes many outputs, made on threads of their own while the job writes
// the next outputs. Syncs made side by side share the disk's commits, where one after the other
// would each wait for a commit of its own. The job reports its outputs done only once wait() has
// found every one of them on the disk.
class OutputSyncs {
public:
    OutputSyncs();
    ~OutputSyncs();
    OutputSyncs(const OutputSyncs&) = delete;
    OutputSyncs& operator=(const OutputSyncs&) = delete;

    // An output written and checked, still open: it is synced and closed on one of the threads.
    // Waits while max_unsynced outputs are still to be synced, so that a long job on a slow disk
    // does not hold more files open than the process may.
    void add(sys::OpenFile file);
    // Waits for every sync; the system's message for the first that failed. No more outputs
    // can be added afterwards.
    std::expected<void, std::string> wait();

    // Well under the 1024 files a process may hold open by default, with room for the rest of the island.
    static constexpr std::ptrdiff_t max_unsynced = 256;
    static constexpr std::size_t sync_threads = 4;

private:
    struct Syncer {
        Sender<sys::OpenFile> files;
        std::string error; // written by the thread, read once it has ended
        std::thread thread;
    };
    std::counting_semaphore<max_unsynced> m_room{max_unsynced};
    std::array<Syncer, sync_threads> m_syncers;
    std::size_t m_next = 0;
};

} // namespace orvi
