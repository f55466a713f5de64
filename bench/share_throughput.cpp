// Uploads a 1 GiB file through share_upload and downloads a 1 GiB blob through share_download,
// both against a loopback HTTP server written here that discards the upload and serves a blob
// sealed in memory beforehand, so that the server is never the limit. The file to upload is
// written first and read once, so that it comes from the page cache as a file just saved does;
// the download saves into FOLDER (by default a new folder under $TMPDIR or /var/tmp, on the disk
// like a user's received-files folder). Prints both rates next to the rate at which this OpenSSL
// seals AES-256-GCM on one core over 1 MiB records, and their ratios; the client does well at 0.8
// or more each way (each side seals or opens every byte once). The rates at which one thread
// writes into the same folder are printed too: a download can be no faster.
//
//   bench_share_throughput [FOLDER] [MiB]

#include "share/blob_format.h"
#include "share/share_http.h"
#include "share/share_jobs.h"
#include "share/share_link.h"
#include "share/upload_body.h"
#include "sys/files.h"
#include "sys/sockets.h"

#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// MiB/s of the same HTTP client moving `mib` MiB of plain bytes each way against the same server:
// what the transport allows before any sealing, opening or file work.
std::pair<double, double> plain_http_rates(const std::string& server, std::uint64_t mib) {
    std::uint64_t n = mib << 20, sent = 0;
    HttpAgent agent = make_http_agent();
    auto start = Clock::now();
    auto posted =
        http_post_stream(agent, server + "/api/upload", {{"Content-Length", std::to_string(n)}}, n,
                         [&](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
                             std::size_t c =
                                 static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), n - sent));
                             std::memset(out.data(), 0x5a, c);
                             sent += c;
                             return c;
                         });
    double up = posted ? static_cast<double>(mib) / seconds_since(start) : 0;
    HttpAgent second = make_http_agent();
    start = Clock::now();
    HttpBodyStream stream(second, server + "/api/blob/x");
    double down = 0;
    if (stream.start()) {
        std::vector<std::uint8_t> buffer(1 << 20);
        std::uint64_t total = std::strtoull(stream.content_length().value_or("0").c_str(), nullptr, 10),
                      got = 0;
        while (got < total) {
            std::size_t c = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - got));
            if (!stream.read_exact(std::span(buffer.data(), c)))
                break;
            got += c;
        }
        down = static_cast<double>(got) / (1 << 20) / seconds_since(start);
    }
    return {up, down};
}

// MiB/s of one thread writing `mib` MiB into a new file in `folder`, 1 MiB at a time, with the
// room set aside first or not: what no download into that folder can beat.
double file_write_rate(const fs::path& folder, std::uint64_t mib, bool reserve) {
    fs::path path = folder / "write-rate.bin";
    std::vector<std::uint8_t> chunk(1 << 20, 0x44);
    auto start = Clock::now();
    {
        auto created = sys::create_and_open_new_file(path);
        if (created.outcome != sys::CreateOutcome::Created)
            return 0;
        if (reserve && !created.file.reserve(mib << 20))
            return 0;
        for (std::uint64_t i = 0; i < mib; ++i)
            if (!created.file.write_all(chunk))
                return 0;
        if (!created.file.close())
            return 0;
    }
    double elapsed = seconds_since(start);
    fs::remove(path);
    return static_cast<double>(mib) / elapsed;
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

} // namespace

int main(int argc, char** argv) {
    const char* tmpdir = std::getenv("TMPDIR");
    fs::path base = argc > 1                  ? fs::path(argv[1])
                    : tmpdir && tmpdir[0] != 0 ? fs::path(tmpdir)
                                               : fs::path("/var/tmp");
    std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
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
    share_status_set_busy(share, "Đang tải lên…");
    auto start = Clock::now();
    share_upload(server, "bench", {source}, false, share, repaint);
    double upload_s = seconds_since(start);
    bool uploaded = std::holds_alternative<ShareSent>(share.snapshot().status);

    // Each run reuses the memory that the files of the run before it held (page cache freed just
    // before): in a VM that hands free memory back to its host, memory not touched for a while
    // costs a fault in the host per page, which would be timed instead of the client.
    std::error_code ec;
    fs::remove(source, ec);
    share_status_set_busy(share, "Đang tải về…");
    start = Clock::now();
    share_download(server + "/s/blob#" + key_text(key), "", work / "out", share, repaint);
    double download_s = seconds_since(start);
    ShareStatus got = share.snapshot().status;
    bool downloaded = std::holds_alternative<ShareReceived>(got);
    if (!uploaded || !downloaded) {
        const auto* error = std::get_if<ShareError>(&got);
        std::fprintf(stderr, "the share client failed: %s\n", error ? error->message.c_str() : "upload");
    }

    auto [plain_up, plain_down] = plain_http_rates(server, mib);
    fs::remove_all(work / "out", ec);
    fs::create_directories(work / "out");
    double write_rate = file_write_rate(work / "out", mib, false);
    double reserved_write_rate = file_write_rate(work / "out", mib, true);

    stop = true;
    // Wakes the accept loop.
    (void)sys::TcpStream::connect({sys::IpAddress::v4(127, 0, 0, 1), listener->local_port()},
                                  std::chrono::seconds(1));
    server_thread.join();
    fs::remove_all(work, ec);

    double cipher = evp_rate();
    double up = static_cast<double>(mib) / upload_s, down = static_cast<double>(mib) / download_s;
    std::printf("share upload:   %8.1f MiB/s (%llu MiB in %.2f s)\n", up,
                static_cast<unsigned long long>(mib), upload_s);
    std::printf("share download: %8.1f MiB/s (%llu MiB in %.2f s)\n", down,
                static_cast<unsigned long long>(mib), download_s);
    std::printf("plain HTTP, same client and server: up %8.1f MiB/s, down %8.1f MiB/s\n", plain_up,
                plain_down);
    std::printf("one thread writing into the download folder %s: %8.1f MiB/s, with the room set aside "
                "first %8.1f MiB/s\n",
                base.c_str(), write_rate, reserved_write_rate);
    std::printf("AES-256-GCM, one core, 1 MiB records: %8.1f MiB/s\n", cipher);
    std::printf("ratio upload / AES-256-GCM:   %.2f (target >= 0.8)\n", up / cipher);
    std::printf("ratio download / AES-256-GCM: %.2f (target >= 0.8)\n", down / cipher);
    return uploaded && downloaded ? 0 : 1;
}
