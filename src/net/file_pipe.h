#pragma once
// Disk work beside the network work of a transfer: a large file is read ahead (sending) or
// written behind (receiving) on a helper thread, so that copying through the file system overlaps
// with sealing or opening frames instead of adding to it. Two 256-KiB buffers circulate.

#include "base/channel.h"
#include "sys/sockets.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace orvi {

struct FileChunk {
    std::vector<std::uint8_t> bytes; // capacity: one buffer
    std::size_t size = 0;            // bytes in use
    std::string error;               // a failure of the helper; it stops after sending it
};

// Reads up to `size` bytes of a file in order, ahead of the caller.
class FileReadAhead {
public:
    FileReadAhead(const std::filesystem::path &path, std::uint64_t size, std::size_t buffer_size);
    ~FileReadAhead();
    FileReadAhead(const FileReadAhead &) = delete;
    FileReadAhead &operator=(const FileReadAhead &) = delete;

    // The next bytes; empty when the file ended (or `size` bytes have been read). The span stays
    // valid until the next call.
    sys::IoResult<std::span<const std::uint8_t>> next();

private:
    Receiver<FileChunk> m_full;
    Sender<FileChunk> m_free;
    FileChunk m_current;
    bool m_holding = false;
    std::thread m_thread;
};

// Writes a file in order, behind the caller.
class FileWriteBehind {
public:
    FileWriteBehind(const std::filesystem::path &path, std::size_t buffer_size);
    ~FileWriteBehind();
    FileWriteBehind(const FileWriteBehind &) = delete;
    FileWriteBehind &operator=(const FileWriteBehind &) = delete;

    // A buffer to fill; an error when the writer failed.
    sys::IoResult<std::span<std::uint8_t>> buffer();
    // Queues the first n bytes of the buffer for writing.
    void submit(std::size_t n);
    // Waits until everything is written and the file closed; the first error, if any.
    sys::IoResult<void> finish();

private:
    Sender<FileChunk> m_full;
    Receiver<FileChunk> m_free;
    Receiver<std::string> m_result;
    FileChunk m_current;
    bool m_holding = false;
    std::thread m_thread;
};

} // namespace orvi
