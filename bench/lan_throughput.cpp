// The LAN transfer next to its peers, all measured in this run on loopback into tmpfs:
//
//   raw TCP   the same bytes over one loopback TCP connection with no cipher and no protocol,
//             read from the source and written into the folder by two threads of this process;
//   OpenSSH   `ssh -c chacha20-poly1305@openssh.com … 'cat > file'` for the big file and
//             `tar c | ssh … 'tar x'` for the small files, against an sshd on 127.0.0.1 that this
//             benchmark starts with its own keys and stops at the end;
//   project   lan_send_files to lan_handle_incoming, sender and receiver in this process.
//
// For one big file it prints MiB/s and the project's ratio to raw TCP (target 0.8 or more); for
// 10,000 and 50,000 files of 4 KiB it prints the cost per file and the project's ratio to
// `tar | ssh | tar` (target 0.8 or less).
//
//   bench_lan_throughput [--project-only] [FOLDER-ON-TMPFS] [BIG-FILE-MiB] [SMALL-FILE-COUNTS…]
//
// --project-only leaves the peers out, for running the project's side alone under a profiler.
// Given a folder on a disk (for instance /var/tmp) instead of tmpfs, the small files show what
// creating them costs in a real received-files folder, where the file system's work dominates.

#include "net/lan_receive.h"
#include "net/lan_send.h"

#include "bench_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace orvi;
namespace fs = std::filesystem;
using orvi::bench::Clock;
using orvi::bench::seconds_since;

namespace {

// Single quotes keep the shell from reading anything inside them, so only a quote in the path
// needs care: it closes the string, adds an escaped quote and opens the string again. The name a'b
// becomes 'a'\''b'.
std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// True only for a normal exit with status 0. For a pipeline the shell reports its last command, so
// `tar | ssh` is judged by the ssh end.
bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Adds up regular files only; folders count for neither number. Callers compare the bytes and the
// file count with what was sent, so a lost file shows up in both.
std::uint64_t tree_bytes(const fs::path& folder, std::uint64_t* files = nullptr) {
    std::uint64_t bytes = 0, count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
            ++count;
        }
    if (files)
        *files = count;
    return bytes;
}

// --- raw TCP: no cipher, no protocol beyond a name and a size per file -------------------------

bool write_all_fd(int fd, const char* data, std::size_t n) {
    // write may take fewer bytes than it was given, so the loop moves on by what was taken until
    // nothing is left.
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// A view of the value's own memory, in the byte order of this machine. That is enough here because
// both ends of the connection are in this process. The value has to outlive the span.
template <typename T> std::span<std::uint8_t> bytes_of(T& value) {
    return std::span(reinterpret_cast<std::uint8_t*>(&value), sizeof value);
}

// Sends every item (name length, name, size, bytes) and the receiver writes each into `out`.
double raw_tcp_seconds(const std::vector<SendItem>& items, const fs::path& out) {
    // Port 0 lets the kernel pick a free port, which is read back below for the sender. A result
    // of 0 seconds means there is no measurement, and the printing code leaves out the ratios that
    // would need it.
    auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 4);
    if (!listener)
        return 0;
    std::uint16_t port = listener->local_port();
    auto start = Clock::now();
    std::thread receiver([&] {
        auto stream = listener->accept();
        if (!stream)
            return;
        std::vector<std::uint8_t> buffer(262144);
        // The number of files is not sent: the receiver takes it from the same vector the sender
        // walks. Neither thread changes that vector.
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::uint32_t name_size = 0;
            std::uint64_t size = 0;
            if (!stream->read_exact(bytes_of(name_size)))
                return;
            std::string name(name_size, '\0');
            if (!stream->read_exact(std::span(reinterpret_cast<std::uint8_t*>(name.data()), name.size())) ||
                !stream->read_exact(bytes_of(size)))
                return;
            fs::path target = out / name;
            std::error_code ec;
            fs::create_directories(target.parent_path(), ec);
            // O_EXCL refuses a file that already exists, so `out` must hold none of these names
            // beforehand. main empties the folder after each measurement for that reason.
            int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            while (size > 0) {
                // Never asks for more than the rest of this file; a larger read would swallow the
                // header of the next one.
                std::size_t n = std::min<std::uint64_t>(size, buffer.size());
                auto r = stream->read_some(std::span(buffer).first(n));
                if (!r || *r == 0)
                    return;
                write_all_fd(file, reinterpret_cast<const char*>(buffer.data()), *r);
                size -= *r;
            }
            ::close(file);
        }
    });
    {
        auto stream =
            sys::TcpStream::connect({sys::IpAddress::v4(127, 0, 0, 1), port}, std::chrono::seconds(5));
        if (!stream)
            return 0;
        std::vector<std::uint8_t> buffer(262144);
        for (const auto& item : items) {
            // One write for the header and the first bytes, as a sender that buffers would do.
            auto name_size = static_cast<std::uint32_t>(item.rel.size());
            std::uint64_t size = item.size;
            std::size_t head = 0;
            std::memcpy(buffer.data(), &name_size, 4);
            std::memcpy(buffer.data() + 4, item.rel.data(), item.rel.size());
            std::memcpy(buffer.data() + 4 + item.rel.size(), &size, 8);
            // 4 bytes of name length, 8 of size and the name itself. For "big.bin" that is 12 + 7
            // = 19, so the first read puts up to 262144 - 19 = 262125 bytes of the file behind the
            // header.
            head = 12 + item.rel.size();
            int file = ::open(item.full_path.c_str(), O_RDONLY | O_CLOEXEC);
            std::uint64_t left = item.size;
            // An empty file still gets its header: read returns 0, n equals head, and the header
            // is written before the loop ends.
            while (true) {
                ssize_t r =
                    ::read(file, buffer.data() + head, std::min<std::uint64_t>(left, buffer.size() - head));
                std::size_t n = head + static_cast<std::size_t>(std::max<ssize_t>(r, 0));
                if (n > 0 && !stream->write_all(std::span(buffer).first(n)))
                    break;
                // The header has gone out with the first write; later rounds use the whole buffer
                // for file data.
                head = 0;
                if (r <= 0)
                    break;
                left -= static_cast<std::uint64_t>(r);
                // Stopping at the known size saves a last read that would only return 0. A 4 KiB
                // file therefore takes one read and one call to write_all.
                if (left == 0)
                    break;
            }
            ::close(file);
        }
        // Sending ends once the kernel has taken the bytes, so the time must also cover the
        // receiver writing the last file. The receiver stops after the last item and not at the
        // end of the stream, which lets this join finish while the connection is still open.
        receiver.join();
    }
    return seconds_since(start);
}

// --- OpenSSH: an sshd of our own on loopback --------------------------------------------------

class LoopbackSshd {
public:
    // Every early return leaves m_pid at -1, so ready() answers false and the destructor has
    // nothing to stop. The caller learns of a failed start only by asking ready().
    explicit LoopbackSshd(const fs::path& dir) : m_dir(dir) {
        fs::create_directories(dir);
        if (!shell("ssh-keygen -q -t ed25519 -N '' -f " + quoted(dir / "host") +
                   " >/dev/null && ssh-keygen -q -t "
                   "ed25519 -N '' -f " +
                   quoted(dir / "client") + " >/dev/null"))
            return;
        // The client key made above is the only one this server accepts.
        fs::copy_file(dir / "client.pub", dir / "authorized_keys");
        ::chmod((dir / "authorized_keys").c_str(), 0600);
        // sshd started as root wants its privilege-separation folder.
        if (::geteuid() == 0)
            fs::create_directories("/run/sshd");
        {
            // A free port, let go again for sshd.
            auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 1);
            if (!listener)
                return;
            m_port = listener->local_port();
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before sshd reads it. StrictModes is off because sshd would otherwise refuse an
        // authorized_keys file below a folder that others can write to, as /dev/shm is. Cipher and
        // compression match the client's options.
        std::ofstream(dir / "sshd_config")
            << "Port " << m_port << "\nListenAddress 127.0.0.1\nHostKey " << (dir / "host").string()
            << "\nAuthorizedKeysFile " << (dir / "authorized_keys").string()
            << "\nPidFile none\nStrictModes no\nUsePAM no\nPermitRootLogin yes\n"
               "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
               "Ciphers chacha20-poly1305@openssh.com\nCompression no\n"
               "LogLevel ERROR\n";
        m_pid = ::fork();
        if (m_pid == 0) {
            // With -D sshd stays in the foreground and does not detach, so m_pid remains the
            // server's own pid and the destructor can signal it and wait for it.
            std::string config = (dir / "sshd_config").string();
            ::execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", config.c_str(),
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up to 100 tries with 50 ms between them: about 5 s of sleeping, plus the time the login
        // attempts take.
        for (int i = 0; i < 100 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~LoopbackSshd() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A full login that runs `true` on the other side, so it proves the port, the keys and the
    // cipher and not merely that a process exists.
    bool ready() const {
        if (m_pid <= 0)
            return false;
        return shell(ssh() + " true");
    }
    // The client command up to the remote command.
    std::string ssh() const {
        // BatchMode makes ssh fail where it would ask a question, which would hang the benchmark.
        // The host key is new in each run, so it is accepted unseen and the known hosts go to
        // /dev/null, leaving the user's own list alone.
        return "ssh -q -c chacha20-poly1305@openssh.com -o Compression=no -o BatchMode=yes "
               "-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -i " +
               quoted(m_dir / "client") + " -p " + std::to_string(m_port) + " 127.0.0.1";
    }

private:
    fs::path m_dir;
    std::uint16_t m_port = 0;
    // Stays -1 until the fork; values of 0 or less mean that there is no server to ask or stop.
    pid_t m_pid = -1;
};

// --- the project ------------------------------------------------------------------------------

double project_seconds(const std::vector<SendItem>& items, const fs::path& out, const std::string& label) {
    auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 4);
    if (!listener)
        return 0;
    sys::SocketAddress address{sys::IpAddress::v4(127, 0, 0, 1), listener->local_port()};
    Shared<LanState> receiver_state, sender_state;
    RepaintHandle repaint;
    ReceiveOptions options{out, LanTimings{}};
    std::uint64_t total = 0;
    for (const auto& item : items)
        total += item.size;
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
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    sender_state.lock()->transfers.push_back(
        Transfer{"bench", label, "", std::nullopt, 1, 0, total, true, TransferStatus::Connecting});
    auto start = Clock::now();
    lan_send_files("bench", items, label, "bench", address, sender_state, repaint, 1, total);
    receiver.join();
    double elapsed = seconds_since(start);
    user.join();
    bool ok = sender_state.lock()->transfers[0].status == TransferStatus::Done;
    return ok ? elapsed : 0;
}

void clear_folder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

} // namespace

int main(int argc, char** argv) {
    bool project_only = argc > 1 && std::strcmp(argv[1], "--project-only") == 0;
    if (project_only) {
        --argc;
        ++argv;
    }
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path("/dev/shm");
    std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    std::vector<std::size_t> counts;
    for (int i = 3; i < argc; ++i)
        counts.push_back(std::strtoull(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {10000, 50000};
    fs::path work = base / ("orvi-bench-" + std::to_string(::getpid()));
    fs::path out = work / "out";
    fs::create_directories(out);
    std::optional<LoopbackSshd> sshd_started;
    if (!project_only)
        sshd_started.emplace(work / "ssh");
    bool have_ssh = sshd_started && sshd_started->ready();
    const LoopbackSshd* sshd = have_ssh ? &*sshd_started : nullptr;
    if (!have_ssh && !project_only)
        std::printf("OpenSSH: the loopback sshd did not start; its columns are left out\n");

    // One big file, sparse so that reading it costs no disk on any side.
    fs::path source = work / "big.bin";
    std::uint64_t total = mib * 1024 * 1024;
    std::ofstream(source, std::ios::binary).close();
    fs::resize_file(source, total);
    std::vector<SendItem> big = {SendItem{source, "big.bin", total}};
    {
        double raw = project_only ? 0 : raw_tcp_seconds(big, out);
        bool raw_ok = fs::exists(out / "big.bin") && fs::file_size(out / "big.bin") == total;
        clear_folder(out);
        double ssh = 0;
        if (have_ssh && shell(sshd->ssh() + " 'cat > " + quoted(out / "big.bin") + "' < " + quoted(source))) {
            auto start = Clock::now();
            clear_folder(out);
            shell(sshd->ssh() + " 'cat > " + quoted(out / "big.bin") + "' < " + quoted(source));
            ssh = seconds_since(start);
        }
        clear_folder(out);
        double project = project_seconds(big, out, "big.bin");
        bool project_ok = fs::exists(out / "big.bin") && fs::file_size(out / "big.bin") == total;
        clear_folder(out);
        auto rate = [&](double s) { return s > 0 ? static_cast<double>(mib) / s : 0.0; };
        std::printf("one file of %llu MiB:\n", static_cast<unsigned long long>(mib));
        std::printf("  raw TCP, no cipher: %7.0f MiB/s%s\n", rate(raw), raw_ok ? "" : " (incomplete)");
        if (ssh > 0)
            std::printf("  OpenSSH chacha20:   %7.0f MiB/s\n", rate(ssh));
        std::printf("  project:            %7.0f MiB/s%s\n", rate(project),
                    project_ok ? "" : " (incomplete)");
        if (raw > 0 && project > 0)
            std::printf("  ratio project / raw TCP: %.2f (target >= 0.80)\n", rate(project) / rate(raw));
        if (ssh > 0 && project > 0)
            std::printf("  ratio project / OpenSSH: %.2f\n", rate(project) / rate(ssh));
    }
    fs::remove(source);

    for (std::size_t count : counts) {
        // count files of 4 KiB, a hundred to a folder, as a photo or source tree holds them.
        fs::path tree = work / "tree";
        fs::path top = tree / "files";
        std::string block(4096, 'x');
        for (std::size_t i = 0; i < count; ++i) {
            fs::path folder = top / std::to_string(i / 100);
            if (i % 100 == 0)
                fs::create_directories(folder);
            block[0] = static_cast<char>(i);
            std::ofstream(folder / (std::to_string(i) + ".txt"), std::ios::binary) << block;
        }
        std::vector<SendItem> items;
        collect_send_files(top, tree, items);
        std::uint64_t bytes = count * 4096ull, got = 0;

        double raw = project_only ? 0 : raw_tcp_seconds(items, out);
        bool raw_ok = tree_bytes(out, &got) == bytes && got == count;
        clear_folder(out);
        double ssh = 0;
        if (have_ssh) {
            auto start = Clock::now();
            bool done = shell("tar -C " + quoted(tree) + " -cf - files | " + sshd->ssh() + " 'tar -C " +
                              quoted(out) + " -xf -'");
            ssh = done ? seconds_since(start) : 0;
        }
        bool ssh_ok = ssh > 0 && tree_bytes(out, &got) == bytes && got == count;
        clear_folder(out);
        double project = project_seconds(items, out, "files");
        bool project_ok = tree_bytes(out, &got) == bytes && got == count;
        clear_folder(out);
        fs::remove_all(tree);

        auto per_file = [&](double s) { return s * 1e6 / static_cast<double>(count); };
        std::printf("%zu files of 4 KiB:\n", count);
        std::printf("  raw TCP, no cipher: %6.1f us per file%s\n", per_file(raw),
                    raw_ok ? "" : " (incomplete)");
        if (ssh > 0)
            std::printf("  tar | ssh | tar:    %6.1f us per file%s\n", per_file(ssh),
                        ssh_ok ? "" : " (incomplete)");
        std::printf("  project:            %6.1f us per file%s\n", per_file(project),
                    project_ok ? "" : " (incomplete)");
        if (ssh > 0 && project > 0)
            std::printf("  ratio project / tar | ssh | tar: %.2f (target <= 0.80)\n", project / ssh);
        if (raw > 0 && project > 0)
            std::printf("  ratio project / raw TCP: %.2f\n", project / raw);
    }
    fs::remove_all(work);
    return 0;
}
