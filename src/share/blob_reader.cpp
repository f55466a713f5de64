#include "share/blob_reader.h"

#include "base/fs_path.h"
#include "share/blob_format.h"
#include "share/record_pipeline.h"
#include "share/share_name.h"
#include "sys/file_names.h"
#include "sys/files.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace orvi {

namespace fs = std::filesystem;

PartFile::PartFile(fs::path part_path, sys::OpenFile file, fs::path folder, std::string name)
    : m_part_path(std::move(part_path)), m_file(std::move(file)), m_folder(std::move(folder)),
      m_name(std::move(name)) {}

PartFile::PartFile(PartFile&& other) noexcept
    : m_part_path(std::move(other.m_part_path)), m_file(std::move(other.m_file)),
      m_folder(std::move(other.m_folder)), m_name(std::move(other.m_name)),
      m_final_path(std::move(other.m_final_path)), m_done(std::exchange(other.m_done, true)) {}

PartFile::~PartFile() {
    m_file = sys::OpenFile();
    if (m_done)
        return;
    std::error_code ec;
    fs::remove(m_part_path, ec);
}

std::expected<void, std::string> PartFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!m_file.valid())
        return std::unexpected(std::string(std::strerror(EBADF)));
    return m_file.write_all_at(offset, bytes);
}

std::expected<void, std::string> PartFile::reserve(std::uint64_t bytes) {
    if (!m_file.valid())
        return std::unexpected(std::string(std::strerror(EBADF)));
    return m_file.reserve(bytes);
}

std::expected<void, std::string> PartFile::close() {
    return m_file.close();
}

std::expected<void, std::string> PartFile::complete() {
    // The saved name is chosen now, among the names free at this moment, and taken in the same
    // step: a file that appeared under it meanwhile is never replaced.
    for (std::uint64_t n = 0; n < sys::max_free_name_tries; ++n) {
        fs::path candidate = m_folder / path_from_utf8(share_saved_name(m_name, n));
        if (candidate == m_part_path) {
            // A name that is its own part file name ("x.orvipart") is already in place.
            m_final_path = candidate;
            m_done = true;
            return {};
        }
        sys::CreateResult moved = sys::rename_no_replace(m_part_path, candidate);
        if (moved.outcome == sys::CreateOutcome::Created) {
            m_final_path = candidate;
            m_done = true;
            return {};
        }
        if (moved.outcome == sys::CreateOutcome::Failed)
            return std::unexpected(moved.error);
    }
    return std::unexpected(std::string(sys::no_free_name_text));
}

fs::path part_path_for(const fs::path& final_path) {
    fs::path part = final_path;
    if (final_path.has_extension())
        return part.replace_extension("orvipart");
    part += ".orvipart";
    return part;
}

namespace {

constexpr int json_depth_limit = 128;

std::uint32_t get_u32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The metadata's `name`, or "file"; the JSON reader's message when the plaintext is not one value.
std::expected<std::string, std::string> meta_name(std::span<const std::uint8_t> plain) {
    nlohmann::json::parser_callback_t depth_check = [](int depth, nlohmann::json::parse_event_t event,
                                                       nlohmann::json&) {
        bool opens = event == nlohmann::json::parse_event_t::object_start ||
                     event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= json_depth_limit)
            throw std::length_error("recursion limit exceeded");
        return true;
    };
    try {
        auto value = nlohmann::json::parse(plain.begin(), plain.end(), depth_check);
        if (value.is_object()) {
            auto it = value.find("name");
            if (it != value.end() && it->is_string())
                return it->get<std::string>();
        }
        return std::string("file");
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

// Opens a part file for `name` (a plain name) in the folder: under the first saved name that is
// free now and whose part file can be made anew. The saved name itself is not taken yet: it is
// chosen when the file is complete.
std::expected<PartFile, std::string> open_part_file(const fs::path& folder, const std::string& name) {
    // sanitize_share_name makes every name plain; a name that is not would be a fault there,
    // and is refused rather than opened.
    if (!is_plain_name(name, sys::native_name_rules()))
        return std::unexpected(std::string(bad_path_text));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return std::unexpected(ec.message());
    for (std::uint64_t n = 0; n < sys::max_free_name_tries; ++n) {
        fs::path candidate = folder / path_from_utf8(share_saved_name(name, n));
        if (fs::exists(fs::symlink_status(candidate, ec)))
            continue;
        // Created exclusively: a part file of another download, or one a crash left, is never
        // written into, and a link left there is never followed.
        fs::path part_path = part_path_for(candidate);
        auto created = sys::create_and_open_new_file(part_path);
        if (created.outcome == sys::CreateOutcome::Created)
            return PartFile(std::move(part_path), std::move(created.file), folder, name);
        if (created.outcome == sys::CreateOutcome::Failed)
            return std::unexpected(created.error);
    }
    return std::unexpected(std::string(sys::no_free_name_text));
}

// Opens the data records on a few workers, each with its own copy of the cipher, while the reader
// of the stream takes in the next records. The worker that opened a record also writes it, at its
// place in the part file, as soon as the record before it is written: the file grows in order, as
// one writer would make it, but a record's plaintext goes to the file from the core that opened it,
// and no thread waits to hand records to a writer of its own. The reader takes the records back in
// order as they are done: that is where the first failure in the stream's order ends the download
// and where the progress moves on. At most 2 × workers records wait or are being worked on (see
// RecordPipeline), besides the one arriving. While it runs, the part file is the workers'.
class RecordOpener {
public:
    explicit RecordOpener(ShareReader& reader) : m_reader(reader) {
        std::size_t workers = share_record_workers();
        auto copies = share_cipher_copies(reader.cipher, workers);
        if (!copies) {
            m_failure = copies.error();
            return;
        }
        m_ciphers = std::move(*copies);
        m_pipeline.emplace(workers, 2 * workers,
                           [this](PipelineRecord& record, std::size_t worker) { open(record, worker); });
    }

    // A buffer for the next record, from those already written out.
    std::vector<std::uint8_t> buffer() {
        return m_pipeline ? m_pipeline->spare_buffer() : std::vector<std::uint8_t>();
    }

    // Queues a record, whose plaintext goes to `data_offset` in the file; false once a record has
    // failed (then nothing more is queued).
    bool submit(std::vector<std::uint8_t> record, std::uint64_t counter, bool last, std::uint64_t position,
                std::uint64_t data_offset) {
        if (m_failure)
            return false;
        // The ring makes room only as this thread takes records back, so it waits for the oldest
        // one here rather than in submit().
        while (m_pipeline->pending() >= m_pipeline->capacity())
            if (!retire(m_pipeline->next()))
                return false;
        if (!m_pipeline->submit(PipelineRecord{std::move(record), counter, last, position, data_offset, std::nullopt}))
            return false;
        while (auto done = m_pipeline->next_ready())
            if (!retire(std::move(done)))
                return false;
        return true;
    }

    // Waits until every queued record is written; the first failure.
    std::expected<void, std::string> finish() {
        while (!m_failure && m_pipeline && m_pipeline->pending() > 0)
            retire(m_pipeline->next());
        if (m_failure)
            return std::unexpected(*m_failure);
        return {};
    }

private:
    // Every record passes its turn to the next one, a failed record too, so that no later worker
    // waits for ever; the records are queued without a failure of their own, so each comes here.
    void open(PipelineRecord& record, std::size_t worker) {
        const std::uint8_t aad[] = {record.last ? aad_last : aad_more};
        if (!m_ciphers[worker].open(record.counter, aad, record.bytes))
            record.failure = "Sai khoá hoặc file đã bị sửa đổi";
        // Workers take records in order, so the one before this is taken already and comes here.
        std::unique_lock lock(m_turn_mutex);
        m_turn_changed.wait(lock, [&] { return m_turn == record.counter; });
        lock.unlock();
        if (!record.failure) {
            std::span<const std::uint8_t> plain(record.bytes.data(), record.bytes.size() - share_tag_size);
            if (auto written = m_reader.part->write_at(record.data_offset, plain); !written)
                record.failure = written.error();
        }
        lock.lock();
        ++m_turn;
        lock.unlock();
        m_turn_changed.notify_all();
    }

    // A record taken back in order: its failure ends the download, else the progress moves on to
    // its end. False when it failed.
    bool retire(std::optional<PipelineRecord> record) {
        if (!record) {
            m_failure = "encrypt"; // only a stopped pipeline hands out nothing
            return false;
        }
        if (record->failure) {
            m_failure = std::move(*record->failure);
            return false;
        }
        {
            auto state = m_reader.share.lock();
            state->status = ShareBusy{"Đang tải về…", record->position, m_reader.total};
        }
        m_reader.ctx.request_repaint();
        m_pipeline->give_back(std::move(record->bytes));
        return true;
    }

    ShareReader& m_reader;
    std::vector<ShareCipher> m_ciphers;
    std::optional<std::string> m_failure;
    std::mutex m_turn_mutex;
    std::condition_variable m_turn_changed;
    std::uint64_t m_turn = 1; // the data record whose plaintext is written next
    std::optional<RecordPipeline> m_pipeline; // last: its workers stop before the fields above go
};

} // namespace

std::expected<fs::path, std::string> receive_share_stream(ShareReader& reader) {
    std::optional<RecordOpener> opener; // from record 1 on
    // A failure met here comes after those of the records already handed to the opener.
    auto fail = [&opener](std::string text) -> std::expected<fs::path, std::string> {
        if (opener) {
            auto done = opener->finish();
            opener.reset();
            if (!done)
                return std::unexpected(done.error());
        }
        return std::unexpected(std::move(text));
    };
    std::vector<std::uint8_t> record;
    std::uint64_t data_offset = 0; // where the next data record's plaintext goes in the file
    while (reader.position < reader.total) {
        std::uint8_t head[4];
        if (auto got = reader.read_exact(head); !got)
            return fail(got.error());
        std::uint32_t length = get_u32(head);
        if (length < share_tag_size || length > max_record_length)
            return fail("File bị hỏng");
        if (opener)
            record = opener->buffer();
        record.resize(length);
        if (auto got = reader.read_exact(record); !got)
            return fail(got.error());
        reader.position += 4 + std::uint64_t(length);
        if (reader.frame_counter > 0) {
            bool last = reader.position == reader.total;
            if (!opener->submit(std::move(record), reader.frame_counter, last, reader.position, data_offset))
                return fail("");
            data_offset += length - share_tag_size;
            ++reader.frame_counter;
            continue;
        }
        if (!reader.cipher.open(0, meta_aad, record))
            return std::unexpected("Sai khoá hoặc file đã bị sửa đổi");
        auto name = meta_name(std::span<const std::uint8_t>(record.data(), length - share_tag_size));
        if (!name)
            return std::unexpected(name.error());
        auto part = open_part_file(reader.folder, sanitize_share_name(*name));
        if (!part)
            return std::unexpected(part.error());
        reader.part.emplace(std::move(*part));
        // Room for the data the rest of the blob holds, when it is well formed: the writes run
        // faster into room set aside. The length is the server's word and may be far more than
        // the blob holds, so room is set aside only when the disk has it free: otherwise the
        // download runs, and ends with its read error when the blob ends early, or with the
        // system's message when the disk really fills.
        std::uint64_t room = blob_data_length(reader.total - reader.position);
        std::error_code space_ec;
        std::uint64_t available = fs::space(reader.folder, space_ec).available;
        if (!space_ec && room < available) {
            if (auto reserved = reader.part->reserve(room); !reserved)
                return std::unexpected(reserved.error());
        }
        ++reader.frame_counter;
        {
            auto state = reader.share.lock();
            state->status = ShareBusy{"Đang tải về…", reader.position, reader.total};
        }
        reader.ctx.request_repaint();
        opener.emplace(reader);
    }
    if (opener) {
        auto done = opener->finish();
        opener.reset();
        if (!done)
            return std::unexpected(done.error());
    }
    if (!reader.part)
        return std::unexpected("File rỗng");
    PartFile part = std::move(*reader.part);
    reader.part.reset();
    if (auto closed = part.close(); !closed)
        return std::unexpected(closed.error());
    if (reader.frame_counter < 2)
        return std::unexpected("File không đầy đủ");
    if (auto moved = part.complete(); !moved)
        return std::unexpected(moved.error());
    return part.final_path();
}

} // namespace orvi
