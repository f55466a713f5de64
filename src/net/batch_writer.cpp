/*
 * Spreads received files over three writer threads, each with its own queue, while one mutex
 * guards all queues, counters and the error. push picks a queue and holds the caller back while
 * too much is pending; run takes files off, lands them without the lock and reports back through
 * m_changed. The first error sticks: later pushes return it and queued files are discarded. Call
 * drain before stop or destruction if everything must reach the disk.
 */
#include "net/batch_writer.h"

#include "base/fs_path.h"
#include "net/received_path.h"

#include <functional>

namespace orvi {

namespace fs = std::filesystem;

namespace {

// Enough to keep the disk busy while the connection catches up, little enough that a batch of
// small files holds no more than a few MiB in memory.
constexpr std::size_t writer_count = 3;
constexpr std::uint64_t max_queued_bytes = 4 * 1024 * 1024;

} // namespace

IoResult<fs::path> land_received_file(const fs::path &target, std::string_view free_name, sys::Hiding hiding,
                                      const std::function<IoResult<void>(sys::UnnamedFile &)> &fill) {
    fs::path folder = target.parent_path();
    std::string base = path_to_utf8(target.filename());
    // Candidate names lie in the target's own folder, numbered by n.
    auto part_name = [&](std::uint64_t n) { return folder / path_from_utf8(part_file_name(base, n)); };
    auto file = sys::UnnamedFile::create(folder, part_name, hiding);
    if (!file)
        return std::unexpected(file.error());
    if (auto filled = fill(*file); !filled)
        return std::unexpected(filled.error());
    if (!free_name.empty())
        return name_first_free(*file, folder, free_name);
    if (auto named = file->name_replacing(target); !named)
        return std::unexpected(named.error());
    return target;
}

// The queues are sized once and never resized, since each running writer keeps a reference to its
// own. Threads start only with the first push.
BatchWriter::BatchWriter(sys::Hiding hiding) : m_hiding(hiding), m_queues(writer_count) {}

BatchWriter::~BatchWriter() {
    stop();
}

// The caller must hold m_mutex. An empty m_error means no failure.
IoResult<void> BatchWriter::failure_locked() const {
    if (!m_error.empty())
        return std::unexpected(m_error);
    return {};
}

IoResult<void> BatchWriter::push(QueuedFile file) {
    // Files at the top all go to one writer, so that they take their free names in the batch's
    // order; any other file goes by its path, so that a path sent twice ends with its last bytes.
    std::size_t index =
        file.free_name.empty() ? std::hash<fs::path::string_type>{}(file.target.native()) % writer_count : 0;
    // Taken now because the file is moved into the queue below.
    std::size_t size = file.bytes.size();
    {
        std::unique_lock lock(m_mutex);
        if (m_threads.empty() && !m_stopping)
            for (std::size_t i = 0; i < writer_count; ++i)
                m_threads.emplace_back(&BatchWriter::run, this, i);
        // The m_unwritten test admits a file larger than the whole limit once nothing is pending;
        // otherwise it would wait forever. With 4000 KiB pending, a 200 KiB file waits, as 4200
        // exceeds 4096.
        m_changed.wait(lock, [&] {
            return !m_error.empty() || m_unwritten == 0 || m_queued_bytes + size <= max_queued_bytes;
        });
        if (auto failed = failure_locked(); !failed)
            return failed;
        m_queues[index].files.push_back(std::move(file));
        ++m_unwritten;
        m_queued_bytes += size;
    }
    m_queues[index].wake.notify_one();
    return {};
}

IoResult<void> BatchWriter::drain() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_unwritten == 0 || m_stopping; });
    return failure_locked();
}

void BatchWriter::stop() {
    {
        // Set under the lock, so a writer between testing its condition and falling asleep cannot
        // miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    for (Queue &queue : m_queues)
        queue.wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

std::uint64_t BatchWriter::bytes_written() const {
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::vector<std::pair<std::string, fs::path>> BatchWriter::take_landed() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_landed, {});
}

void BatchWriter::run(std::size_t index) {
    Queue &queue = m_queues[index];
    while (true) {
        QueuedFile file;
        {
            std::unique_lock lock(m_mutex);
            queue.wake.wait(lock, [&] { return m_stopping || !queue.files.empty(); });
            // Tested before the queue, so stopping wins over files still waiting.
            if (m_stopping)
                return;
            file = std::move(queue.files.front());
            queue.files.pop_front();
            if (!m_error.empty()) {
                // After a failure the batch is dropped whole: nothing more is written.
                --m_unwritten;
                m_queued_bytes -= file.bytes.size();
                m_changed.notify_all();
                continue;
            }
        }
        // Runs unlocked, so the writers work in parallel and push can go on queueing.
        auto landed = land_received_file(file.target, file.free_name, m_hiding,
                                         [&](sys::UnnamedFile &out) { return out.write_all(file.bytes); });
        {
            std::lock_guard lock(m_mutex);
            // Counted down only after landing, so drain also waits for files in progress and their
            // bytes still count towards the limit.
            --m_unwritten;
            m_queued_bytes -= file.bytes.size();
            if (!landed) {
                if (m_error.empty())
                    m_error = landed.error();
            } else {
                m_written += file.bytes.size();
                if (!file.free_name.empty())
                    m_landed.emplace_back(std::move(file.free_name), std::move(*landed));
            }
        }
        // push and drain wait here on different conditions, so all waiters must be woken.
        m_changed.notify_all();
    }
}

} // namespace orvi
