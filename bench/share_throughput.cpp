// Uploads a 1 GiB file through share_upload and downloads a 1 GiB blob through share_download,
// both against a loopback HTTP server written here that discards the upload and serves a blob
// sealed in memory beforehand, so that the server is never the limit. Beside each, in the same
// rounds, the same HTTP client moves the same bytes plainly: it uploads the same file as it is,
// and downloads the same blob into a file in the same folder, with its room set aside as the share
// client does. That is the peer: what the share costs beyond it is the sealing, the opening and the
// blob's records. The file to upload is written first and read once, so that it comes from the
// page cache as a file just saved does; downloads save into FOLDER (by default a new folder under
// $TMPDIR or /var/tmp, on the disk like a user's received-files folder). The rounds alternate the
// share and the plain transfer, and the medians are compared; the client does well at 0.8 or more
// each way. For reference it also prints the transport alone (the body made and dropped in memory,
// no file on either side) and the rate at which this OpenSSL seals AES-256-GCM on one core.
//
//   bench_share_throughput [FOLDER] [MiB] [ROUNDS]

#include "share/blob_format.h"
#include "share/share_http.h"
#include "share/share_jobs.h"
#include "share/share_link.h"
#include "share/upload_body.h"
#include "sys/files.h"
#include "sys/sockets.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace orvi;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// MiB/s of EVP AES-256-GCM sealing 1 MiB records, one nonce and one byte of additional data per
// record, for about 2 s.
double evp_rate() {
    std::vector<unsigned char> data(1 << 20, 0x5a);
    unsigned char key[32] = {1}, nonce[12] = {0}, tag[16], aad = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nullptr);
    std::uint64_t records = 0;
    auto start = Clock::now();
    while (seconds_since(start) < 2.0) {
        for (int i = 0; i < 16; ++i, ++records) {
            nonce[11] = static_cast<unsigned char>(records);
            nonce[10] = static_cast<unsigned char>(records >> 8);
            int len = 0;
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce);
            EVP_EncryptUpdate(ctx, nullptr, &len, &aad, 1);
            EVP_EncryptUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(data.size()));
            EVP_EncryptFinal_ex(ctx, data.data() + len, &len);
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
        }
    }
    double elapsed = seconds_since(start);
    EVP_CIPHER_CTX_free(ctx);
    return static_cast<double>(records) / elapsed;
}

// The request's head up to the blank line, and its Content-Length (0 without one).
bool read_head(sys::TcpStream& stream, std::string& head, std::vector<std::uint8_t>& extra,
               std::uint64_t& length) {
    std::vector<std::uint8_t> buffer(65536);
    while (head.find("\r\n\r\n") == std::string::npos) {
        auto got = stream.read_some(buffer);
        if (!got || *got == 0)
            return false;
        head.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
    std::size_t end = head.find("\r\n\r\n") + 4;
    extra.assign(head.begin() + static_cast<std::ptrdiff_t>(end), head.end());
    head.resize(end);
    length = 0;
    for (std::size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();
         at = head.find("\r\n", at + 2)) {
        std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
        for (auto& c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (line.starts_with("content-length:"))
            length = std::strtoull(line.c_str() + 15, nullptr, 10);
    }
    return true;
}

void write_text(sys::TcpStream& stream, const std::string& text) {
    (void)stream.write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// One request per connection: an upload is read and dropped, a blob request gets `blob`.
void serve(sys::TcpListener& listener, const std::vector<std::uint8_t>& blob, std::atomic<bool>& stop) {
    std::vector<std::uint8_t> sink(1 << 20);
    while (!stop) {
        auto stream = listener.accept();
        if (!stream || stop)
            continue;
        std::string head;
        std::vector<std::uint8_t> extra;
        std::uint64_t length = 0;
        if (!read_head(*stream, head, extra, length))
            continue;
        if (head.starts_with("POST")) {
            std::uint64_t left = length - std::min<std::uint64_t>(length, extra.size());
            while (left > 0) {
                auto got =
                    stream->read_some(std::span(sink.data(), std::min<std::uint64_t>(left, sink.size())));
                if (!got || *got == 0)
                    break;
                left -= *got;
            }
            std::string body = R"({"id":"bench","expires":0})";
            write_text(*stream, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        } else {
            write_text(*stream,
                       "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(blob.size()) + "\r\nConnection: close\r\n\r\n");
            (void)stream->write_all(blob);
        }
    }
}

// The whole blob of `mib` MiB of zeros under the key, sealed by the client's own writer.
std::vector<std::uint8_t> sealed_blob(const ShareKey& key, std::uint64_t mib) {
    std::uint64_t n = mib << 20;
    std::string meta = share_meta_json("bench.bin", n);
    auto body = make_upload_body(make_share_cipher(key).value(),
                                 ShareSource::memory(std::vector<std::uint8_t>(static_cast<std::size_t>(n))),
                                 ShareProgress{}, meta, n);
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(blob_length(meta.size(), n)));
    std::size_t at = 0;
    while (auto got = upload_body_read(*body, std::span(blob).subspan(at))) {
        if (*got == 0)
            break;
        at += *got;
    }
    return blob;
}

// Seconds for the same HTTP client to POST `n` plain bytes, each buffer filled by `fill`; a
// negative number when the request fails.
double plain_upload(const std::string& server, std::uint64_t n,
                    const std::function<bool(std::span<std::uint8_t>, std::uint64_t)>& fill) {
    std::uint64_t sent = 0;
    HttpAgent agent = make_http_agent();
    auto start = Clock::now();
    auto posted =
        http_post_stream(agent, server + "/api/upload", {{"Content-Length", std::to_string(n)}}, n,
                         [&](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
                             std::size_t c =
                                 static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), n - sent));
                             if (!fill(out.first(c), sent))
                                 return std::unexpected("read");
                             sent += c;
                             return c;
                         });
    return posted && sent == n ? seconds_since(start) : -1;
}

// Seconds for the same HTTP client to GET the blob plainly, 1 MiB at a time, each piece handed to
// `keep`; a negative number when the transfer fails.
double plain_download(const std::string& server, const std::function<bool(std::span<const std::uint8_t>)>& keep,
                      const std::function<bool(std::uint64_t)>& begin) {
    HttpAgent agent = make_http_agent();
    auto start = Clock::now();
    HttpBodyStream stream(agent, server + "/api/blob/x");
    if (!stream.start())
        return -1;
    std::uint64_t total = std::strtoull(stream.content_length().value_or("0").c_str(), nullptr, 10), got = 0;
    if (!begin(total))
        return -1;
    std::vector<std::uint8_t> buffer(1 << 20);
    while (got < total) {
        std::size_t c = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - got));
        if (!stream.read_exact(std::span(buffer.data(), c)) || !keep(std::span(buffer.data(), c)))
            return -1;
        got += c;
    }
    return seconds_since(start);
}

// The plain upload of the source file as it is: each buffer read from the file.
double plain_file_upload(const std::string& server, const fs::path& source, std::uint64_t n) {
    auto file = sys::open_for_reading(source);
    if (!file)
        return -1;
    return plain_upload(server, n, [&](std::span<std::uint8_t> out, std::uint64_t) {
        while (!out.empty()) {
            auto got = file->read_some(out);
            if (!got || *got == 0)
                return false;
            out = out.subspan(*got);
        }
        return true;
    });
}

// The plain download into a new file in `folder`, with its room set aside first.
double plain_file_download(const std::string& server, const fs::path& folder) {
    fs::path path = folder / "plain.bin";
    sys::OpenFile file;
    double seconds = plain_download(
        server, [&](std::span<const std::uint8_t> piece) { return file.write_all(piece).has_value(); },
        [&](std::uint64_t total) {
            auto created = sys::create_and_open_new_file(path);
            if (created.outcome != sys::CreateOutcome::Created)
                return false;
            file = std::move(created.file);
            return file.reserve(total).has_value();
        });
    if (seconds >= 0 && !file.close())
        seconds = -1;
    std::error_code ec;
    fs::remove(path, ec);
    return seconds;
}

// A file of `mib` MiB on the disk, read through once so that its pages are in the cache.
bool make_source(const fs::path& path, std::uint64_t mib) {
    std::vector<std::uint8_t> chunk(1 << 20, 0x33);
    auto created = sys::create_and_open_new_file(path);
    if (created.outcome != sys::CreateOutcome::Created)
        return false;
    for (std::uint64_t i = 0; i < mib; ++i)
        if (!created.file.write_all(chunk))
            return false;
    if (!created.file.close())
        return false;
    ::sync(); // no write-back of it during the runs
    auto file = sys::open_for_reading(path);
    if (!file)
        return false;
    while (auto got = file->read_some(chunk))
        if (*got == 0)
            return true;
    return false;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Rates in MiB/s of `mib` MiB moved in each round's seconds (a failed round counts 0).
struct Rates {
    std::vector<double> mib_per_s;
    void add(std::uint64_t mib, double seconds) {
        mib_per_s.push_back(seconds > 0 ? static_cast<double>(mib) / seconds : 0);
    }
    double mid() const { return median(mib_per_s); }
    void print(const char* what) const {
        auto [low, high] = std::minmax_element(mib_per_s.begin(), mib_per_s.end());
        std::printf("%-44s %8.1f MiB/s (median; rounds %.1f to %.1f)\n", what, mid(), *low, *high);
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* tmpdir = std::getenv("TMPDIR");
    fs::path base = argc > 1                  ? fs::path(argv[1])
                    : tmpdir && tmpdir[0] != 0 ? fs::path(tmpdir)
                                               : fs::path("/var/tmp");
    std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    fs::path work = base / ("orvi-share-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "out");
    fs::path source = work / "source.bin";
    if (!make_source(source, mib)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    ShareKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::vector<std::uint8_t> blob = sealed_blob(key, mib);

    auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 8);
    if (!listener) {
        std::fprintf(stderr, "bind: %s\n", listener.error().c_str());
        return 1;
    }
    std::string server = "http://127.0.0.1:" + std::to_string(listener->local_port());
    std::atomic<bool> stop{false};
    std::thread server_thread([&] { serve(*listener, blob, stop); });

    Shared<ShareState> share;
    RepaintHandle repaint;
    Rates share_up, plain_up, share_down, plain_down, bare_up, bare_down;
    bool failed = false;
    std::uint64_t n = mib << 20;
    std::function<void()> upload_share = [&] {
        share_status_set_busy(share, "Đang tải lên…");
        auto start = Clock::now();
        share_upload(server, "bench", {source}, false, share, repaint);
        share_up.add(mib, seconds_since(start));
        if (!std::holds_alternative<ShareSent>(share.snapshot().status)) {
            std::fprintf(stderr, "the share upload failed\n");
            failed = true;
        }
    };
    std::function<void()> download_share = [&] {
        share_status_set_busy(share, "Đang tải về…");
        auto start = Clock::now();
        share_download(server + "/s/blob#" + key_text(key), "", work / "out", share, repaint);
        share_down.add(mib, seconds_since(start));
        ShareStatus got = share.snapshot().status;
        if (!std::holds_alternative<ShareReceived>(got)) {
            const auto* error = std::get_if<ShareError>(&got);
            std::fprintf(stderr, "the share download failed: %s\n", error ? error->message.c_str() : "");
            failed = true;
        }
        std::error_code ec;
        fs::remove_all(work / "out", ec);
        fs::create_directories(work / "out");
    };
    std::function<void()> upload_plain = [&] { plain_up.add(mib, plain_file_upload(server, source, n)); };
    std::function<void()> download_plain = [&] { plain_down.add(mib, plain_file_download(server, work / "out")); };
    // Each pair runs in both orders in turn, so that neither side always finds the memory or the
    // page cache as the other left it.
    for (int round = 0; round < rounds && !failed; ++round) {
        bool share_first = round % 2 == 0;
        using Pair = std::array<std::function<void()>*, 2>;
        for (auto* step : share_first ? Pair{&upload_share, &upload_plain} : Pair{&upload_plain, &upload_share})
            (*step)();
        for (auto* step : share_first ? Pair{&download_share, &download_plain} : Pair{&download_plain, &download_share})
            (*step)();
        bare_up.add(mib, plain_upload(server, n, [](std::span<std::uint8_t> out, std::uint64_t) {
                        std::memset(out.data(), 0x5a, out.size());
                        return true;
                    }));
        bare_down.add(mib, plain_download(
                               server, [](std::span<const std::uint8_t>) { return true; },
                               [](std::uint64_t) { return true; }));
    }

    stop = true;
    // Wakes the accept loop.
    (void)sys::TcpStream::connect({sys::IpAddress::v4(127, 0, 0, 1), listener->local_port()},
                                  std::chrono::seconds(1));
    server_thread.join();
    std::error_code ec;
    fs::remove_all(work, ec);
    if (failed)
        return 1;

    double cipher = evp_rate();
    std::printf("%llu MiB each way, %d rounds, downloads saved into %s\n", static_cast<unsigned long long>(mib),
                rounds, base.c_str());
    share_up.print("share upload:");
    plain_up.print("plain upload of the same file, same client:");
    share_down.print("share download:");
    plain_down.print("plain download into a file, same client:");
    bare_up.print("transport alone, up (no file):");
    bare_down.print("transport alone, down (no file):");
    std::printf("%-44s %8.1f MiB/s\n", "AES-256-GCM, one core, 1 MiB records:", cipher);
    std::printf("ratio upload / plain upload:        %.2f (target >= 0.8)\n", share_up.mid() / plain_up.mid());
    std::printf("ratio download / plain download:    %.2f (target >= 0.8)\n",
                share_down.mid() / plain_down.mid());
    std::printf("ratio upload / transport alone:     %.2f\n", share_up.mid() / bare_up.mid());
    std::printf("ratio download / transport alone:   %.2f\n", share_down.mid() / bare_down.mid());
    return 0;
}
