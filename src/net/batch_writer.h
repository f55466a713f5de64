#pragma once
// The disk side of a received batch. Every file is written out of sight (sys::UnnamedFile) and
// takes its name only when complete. Small files are handed whole to a few writer threads, so
// that the connection's thread opens the next frames while the disk creates the files: with many
// small files, creating them is most of the work, and the file system takes several at once.

#include "secure/secure_stream.h"
#include "sys/unnamed_file.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace orvi {

// Creates a file out of sight beside `target`, lets `fill` write its bytes and gives it its name:
// `target` itself, replacing a file of the batch there (a file inside a folder of this batch,
// which is new and ours), or, when `free_name` is given, the first free form of that name beside
// `target`, so that a file at the top of the batch never replaces one that was there. The path it
// took; on any failure nothing is left under any name.
IoResult<std::filesystem::path>
land_received_file(const std::filesystem::path &target, std::string_view free_name, sys::Hiding hiding,
                   const std::function<IoResult<void>(sys::UnnamedFile &)> &fill);

// A small file of the batch, received whole and waiting for its writer.
struct QueuedFile {
    std::filesystem::path target;
    std::string free_name; // set for a file at the top of the batch (see land_received_file)
    std::vector<std::uint8_t> bytes;
};

// Files at most this large are queued whole; larger ones are streamed by the caller.
inline constexpr std::size_t queued_file_limit = 256 * 1024;

class BatchWriter {
public:
    explicit BatchWriter(sys::Hiding hiding);
    // Stops without writing what is still queued.
    ~BatchWriter();
    BatchWriter(const BatchWriter &) = delete;
    BatchWriter &operator=(const BatchWriter &) = delete;

    // Queues the file, waiting while much is queued already. Files for one path are written in
    // the order they were queued, and so are all files at the top of the batch. The first
    // failure of any writer so far, if there was one (the file is then dropped).
    IoResult<void> push(QueuedFile file);
    // Waits until every queued file has been written; the first failure, if any.
    IoResult<void> drain();
    // Stops the writers: what they have begun is finished, what is still queued is dropped.
    void stop();

    // Bytes written into files whose names they took.
    std::uint64_t bytes_written() const;
    // The files at the top of the batch that took their names since the last call: the name they
    // were sent under and the path they took.
    std::vector<std::pair<std::string, std::filesystem::path>> take_landed();

private:
    void run(std::size_t index);
    IoResult<void> failure_locked() const;

    sys::Hiding m_hiding;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // a file was written, or a writer stopped
    struct Queue {
        std::deque<QueuedFile> files;
        std::condition_variable wake;
    };
    std::vector<Queue> m_queues;
    std::vector<std::thread> m_threads;
    std::size_t m_unwritten = 0;      // queued or being written
    std::uint64_t m_queued_bytes = 0; // their bytes
    std::uint64_t m_written = 0;
    std::string m_error;
    bool m_stopping = false;
    std::vector<std::pair<std::string, std::filesystem::path>> m_landed;
};

} // namespace orvi
