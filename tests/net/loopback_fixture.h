/*
 * Runs a real transfer inside one process: a server thread plays the receiving machine, the
 * calling thread plays the sender, and a user thread answers offers. Each side has its own
 * LanState, through which tests read rows and events once the transfer is over. A test sets answer
 * and options first, then calls serve_one, then sends. Every further connection needs another
 * serve_one, after the threads of the previous one were joined.
 */
#pragma once
// A receiver on an ephemeral loopback port that serves one connection, a user who answers every
// offer the same way, and helpers to look at what arrived.

#include "net/lan_receive.h"
#include "net/lan_send.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace orvi::lan_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;
using testing::wait_until;
using testing::write_file;

inline const sys::IpAddress loopback = sys::IpAddress::v4(127, 0, 0, 1);

// Ignore leaves the offer in the list, so that it either runs out of time or is answered by the
// test itself.
enum class Answer { Accept, Refuse, Ignore };

// A receiver on an ephemeral loopback port that serves one connection, and a user who answers
// every offer the same way.
struct Loopback : ::testing::Test {
    // Declared before inbox, which is built from it, and destroyed after the members below it.
    TempDir temp;
    fs::path inbox = temp / "Nhận";
    Shared<LanState> receiver_state = state_named("Máy nhận");
    Shared<LanState> sender_state = state_named("Máy gửi");

    static Shared<LanState> state_named(const std::string &name) {
        LanState state;
        state.device_name = name;
        return Shared<LanState>(std::move(state));
    }
    RepaintHandle repaint;
    // Holds its own copy of the inbox path, so a test that changes inbox must change
    // options.folder as well.
    ReceiveOptions options{inbox, LanTimings{}};
    sys::TcpListener listener;
    std::thread server;
    std::thread user;
    std::atomic<bool> stop{false};
    Answer answer = Answer::Accept;

    void SetUp() override {
        // Port 0 lets the system pick a free port; address() reads back which one it was.
        auto bound = sys::TcpListener::bind({loopback, 0}, 8);
        ASSERT_TRUE(bound) << bound.error();
        listener = std::move(*bound);
    }

    // Stops the user loop before joining it, and skips threads that a test has already joined. It
    // leaves stop set, so a test that calls this itself must clear stop before the next serve_one.
    void TearDown() override {
        stop = true;
        if (server.joinable())
            server.join();
        if (user.joinable())
            user.join();
    }

    sys::SocketAddress address() const { return {loopback, listener.local_port()}; }

    void serve_one() {
        // Assigning to a std::thread that is still joinable ends the program, so both threads must
        // be joined before this runs again.
        server = std::thread([this] {
            auto stream = listener.accept();
            if (stream)
                lan_handle_incoming_for_testing(std::move(*stream), receiver_state, repaint, options);
        });
        user = std::thread([this] {
            while (!stop) {
                {
                    // The lock ends with this block, before the sleep, so that the receiver can
                    // get at the state between two looks.
                    auto lan = receiver_state.lock();
                    if (!lan->offers.empty() && answer != Answer::Ignore)
                        resolve_offer(lan->offers, lan->offers.front().transfer_id, answer == Answer::Accept);
                }
                std::this_thread::sleep_for(5ms);
            }
        });
    }

    // Adds the row that the sender will update under this id. Ids count up from 1 and the newest
    // row goes first.
    std::uint64_t new_outgoing_row(const std::string &label, std::uint64_t total) {
        auto lan = sender_state.lock();
        std::uint64_t id = ++lan->last_id;
        lan->transfers.insert(lan->transfers.begin(), Transfer{"Máy nhận", label, "", std::nullopt, id, 0,
                                                               total, true, TransferStatus::Connecting});
        return id;
    }

    // Sends the staged paths as the send click would and waits for the sender to finish.
    std::uint64_t send(const std::vector<fs::path> &staged, const std::string &label,
                       LanTimings timings = {}) {
        std::vector<SendItem> items;
        // Names are taken relative to the parent, so a staged folder keeps its own name as the
        // first component.
        for (const auto &path : staged)
            collect_send_files(path, path.parent_path(), items);
        std::uint64_t total = 0;
        for (const auto &item : items)
            total += item.size;
        return send_items(items, label, total, timings);
    }

    std::uint64_t send_items(const std::vector<SendItem> &items, const std::string &label,
                             std::uint64_t total, LanTimings timings = {}) {
        std::uint64_t id = new_outgoing_row(label, total);
        lan_send_files_for_testing("Máy gửi", items, label, "Máy nhận", address(), sender_state, repaint, id,
                                   total, timings);
        // The sender can finish before the receiver has written its last row and event, so both
        // ends are awaited here.
        if (server.joinable())
            server.join();
        return id;
    }

    // Returns a copy made under the lock, or a default Transfer when the id is unknown, so a
    // missing row shows up as a failed comparison.
    static Transfer row(Shared<LanState> &state, std::uint64_t id) {
        auto lan = state.lock();
        Transfer *found = find_transfer(*lan, id);
        return found ? *found : Transfer{};
    }

    // Copies the events without removing them, so they add up over several transfers in one test.
    static std::vector<LanEvent> events(Shared<LanState> &state) { return state.snapshot().events; }
};

// Folders end in '/', and the list is sorted by bytes because directory iteration has no fixed
// order. A space sorts before a dot, which puts "report (1).pdf" ahead of "report.pdf".
inline std::vector<std::string> tree(const fs::path &root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// The same seed gives the same bytes in every run, since the output of mt19937 is fixed by the
// standard; each char keeps the low eight bits of one output.
inline std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto &c : s)
        c = static_cast<char>(rng());
    return s;
}
} // namespace orvi::lan_testing
