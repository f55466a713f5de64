// Sends a 1 GiB sparse file over loopback through lan_send_files and lan_handle_incoming (the
// receiver writing into a tmpfs folder), and measures in the same run how fast this OpenSSL seals
// ChaCha20-Poly1305 on one core over 64 KiB buffers. Prints both rates and their ratio; the
// stream does well when the ratio is 0.8 or more (both ends seal or open every byte once).
//
// Two more rates, for telling where the time goes: the sealed stream alone (memory to memory,
// through the same worker-thread sealing and opening as a file body), and one thread writing the
// same amount into the same folder, which no receiver can beat.
//
//   bench_lan_throughput [FOLDER-ON-TMPFS] [MiB]

#include "net/lan_receive.h"
#include "net/lan_send.h"
#include "secure/handshake.h"
#include "secure/open_pipeline.h"
#include "secure/seal_pipeline.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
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

// MiB/s of EVP ChaCha20-Poly1305 sealing 64 KiB buffers, one nonce per buffer, for about 2 s.
double evp_rate() {
    std::vector<unsigned char> in(65536, 0x5a), out(65536 + 16);
    unsigned char key[32] = {1}, nonce[12] = {0};
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key, nullptr);
    std::uint64_t buffers = 0;
    auto start = Clock::now();
    while (seconds_since(start) < 2.0) {
        for (int i = 0; i < 64; ++i, ++buffers) {
            nonce[11] = static_cast<unsigned char>(buffers);
            nonce[10] = static_cast<unsigned char>(buffers >> 8);
            int len = 0, tail = 0;
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce);
            EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size()));
            EVP_EncryptFinal_ex(ctx, out.data() + len, &tail);
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + in.size());
        }
    }
    double elapsed = seconds_since(start);
    EVP_CIPHER_CTX_free(ctx);
    return static_cast<double>(buffers) * 65536.0 / (1024.0 * 1024.0) / elapsed;
}

// MiB/s of the sealed stream alone over loopback TCP: memory to memory, no files, large bodies
// sealed and opened as a file body is.
double stream_only_rate(std::uint64_t mib) {
    auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 4);
    if (!listener)
        return 0;
    std::uint64_t total = mib * 1024 * 1024;
    std::thread receiver([&] {
        auto stream = listener->accept();
        if (!stream)
            return;
        auto channel = lan_handshake(std::move(*stream), false);
        if (!channel)
            return;
        (void)open_bulk(channel->reader, total, [](std::span<const std::uint8_t>) -> IoResult<void> { return {}; });
    });
    auto stream = sys::TcpStream::connect({sys::IpAddress::v4(127, 0, 0, 1), listener->local_port()},
                                          std::chrono::seconds(5));
    if (!stream)
        return 0;
    auto made = lan_handshake(std::move(*stream), true);
    if (!made)
        return 0;
    std::optional<SecureChannel> channel(std::move(*made));
    std::vector<std::uint8_t> chunk(262144, 0x33);
    auto start = Clock::now();
    {
        SealPipeline pipeline(channel->writer);
        for (std::uint64_t i = 0; i < mib * 4; ++i)
            (void)pipeline.write_all(chunk);
        (void)pipeline.finish();
    }
    (void)flush_pending(channel->writer);
    receiver.join();
    double elapsed = seconds_since(start);
    channel.reset();
    return static_cast<double>(mib) / elapsed;
}

// MiB/s of one thread writing `mib` MiB into a new file in `folder`, 64 KiB at a time.
double file_write_rate(const fs::path &folder, std::uint64_t mib) {
    fs::path path = folder / "write-rate.bin";
    std::vector<char> chunk(65536, 0x44);
    auto start = Clock::now();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (std::uint64_t i = 0; i < mib * 16; ++i)
            file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    double elapsed = seconds_since(start);
    fs::remove(path);
    return static_cast<double>(mib) / elapsed;
}

} // namespace

int main(int argc, char **argv) {
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path("/dev/shm");
    std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    fs::path work = base / ("orvi-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "out");
    fs::path source = work / "source.bin";
    {
        std::ofstream(source, std::ios::binary).close();
        fs::resize_file(source, mib * 1024 * 1024); // sparse: reads cost no disk
    }

    auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 4);
    if (!listener) {
        std::fprintf(stderr, "bind: %s\n", listener.error().c_str());
        return 1;
    }
    sys::SocketAddress address{sys::IpAddress::v4(127, 0, 0, 1), listener->local_port()};
    Shared<LanState> receiver_state;
    Shared<LanState> sender_state;
    ui::RepaintHandle repaint;
    ReceiveOptions options{work / "out", LanTimings{}};

    std::thread receiver([&] {
        auto stream = listener->accept();
        if (stream)
            lan_handle_incoming_for_testing(std::move(*stream), receiver_state, repaint, options);
    });
    std::thread user([&] {
        while (true) {
            {
                auto lan = receiver_state.lock();
                if (!lan->offers.empty()) {
                    resolve_offer(lan->offers, lan->offers.front().transfer_id, true);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::uint64_t total = mib * 1024 * 1024;
    sender_state.lock()->transfers.push_back(
        Transfer{"bench", "source.bin", "", std::nullopt, 1, 0, total, true, TransferStatus::Connecting});
    auto start = Clock::now();
    lan_send_files("bench", {SendItem{source, "source.bin", total}}, "source.bin", "bench", address,
                   sender_state, repaint, 1, total);
    receiver.join();
    double elapsed = seconds_since(start);
    user.join();

    bool ok = fs::file_size(work / "out" / "source.bin") == total &&
              sender_state.lock()->transfers[0].status == TransferStatus::Done;
    fs::remove(work / "out" / "source.bin");
    double write_rate = ok ? file_write_rate(work, mib) : 0;
    fs::remove_all(work);
    if (!ok) {
        std::fprintf(stderr, "the transfer did not complete\n");
        return 1;
    }
    double stream_rate = static_cast<double>(mib) / elapsed;
    double bare_rate = stream_only_rate(mib);
    double peer_rate = evp_rate();
    std::printf("lan stream (send + receive, loopback, %llu MiB): %.0f MiB/s\n",
                static_cast<unsigned long long>(mib), stream_rate);
    std::printf("sealed stream alone (memory to memory, loopback): %.0f MiB/s, ratio %.2f\n", bare_rate,
                bare_rate / peer_rate);
    std::printf("one thread writing into the same folder: %.0f MiB/s, ratio %.2f\n", write_rate,
                write_rate / peer_rate);
    std::printf("EVP ChaCha20-Poly1305, one core, 64 KiB buffers: %.0f MiB/s\n", peer_rate);
    std::printf("ratio: %.2f (target >= 0.80)\n", stream_rate / peer_rate);
    return 0;
}
