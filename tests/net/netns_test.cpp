// Discovery between two copies in two network namespaces joined by a veth pair. The nodes use the
// real fixed ports; each namespace has its own, so these tests run beside any others. All traffic
// stays inside the two namespaces.

#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace orvi {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::run;
using testing::TempDir;
using testing::wait_until;
using Clock = std::chrono::steady_clock;

// Keeps names apart between tests of one process; the pid in the tag does so between processes.
std::atomic<int> next_pair{0};

// Joins two namespaces on one /24 network, ns_a as host 1 and ns_b as host 2. Where the machine
// cannot do this, SetUp leaves a skip_reason, and a test must check it before it starts a node.
struct NamespacePair : ::testing::Test {
    std::string tag;
    std::string ns_a, ns_b;
    std::string skip_reason;
    TempDir temp;
    std::unique_ptr<ChildProcess> node_a, node_b;

    void SetUp() override {
        // Linux allows 15 characters in an interface name, hence the pid cut to five digits: "ov"
        // + "12345x0" + "a" makes 10.
        tag = std::to_string(::getpid() % 100000) + "x" + std::to_string(next_pair++);
        ns_a = "orvi" + tag + "a";
        ns_b = "orvi" + tag + "b";
        if (::geteuid() != 0 || !testing::have_program("ip")) {
            skip_reason = "network namespaces need root and the ip tool";
            return;
        }
        // Made apart from the steps below because failure here means the machine does not permit
        // it and the test is skipped, while a failing step there fails the test.
        if (run({"ip", "netns", "add", ns_a}).exit_code != 0) {
            skip_reason = "cannot create network namespaces here";
            return;
        }
        // Set as soon as one namespace exists, so TearDown also cleans up after an early return or
        // a failed step.
        created = true;
        // Entering a namespace remounts /sys for it, which fails where / is no mount point (a chroot).
        if (auto probe = run({"ip", "-n", ns_a, "link", "show", "lo"}); probe.exit_code != 0) {
            skip_reason = "cannot enter network namespaces here: " + probe.err;
            return;
        }
        std::string veth_a = "ov" + tag + "a", veth_b = "ov" + tag + "b";
        int octet = 1 + (::getpid() + next_pair * 7) % 250;
        // Order matters: both namespaces must exist before the veth pair can span them, and the
        // default route needs its device up.
        std::vector<std::vector<std::string>> steps = {
            {"ip", "netns", "add", ns_b},
            {"ip", "link", "add", veth_a, "netns", ns_a, "type", "veth", "peer", "name", veth_b, "netns",
             ns_b},
        };
        for (auto [ns, veth, host] : {std::tuple{ns_a, veth_a, 1}, std::tuple{ns_b, veth_b, 2}}) {
            std::string address = "10.231." + std::to_string(octet) + "." + std::to_string(host) + "/24";
            steps.push_back({"ip", "-n", ns, "link", "set", "lo", "up"});
            steps.push_back({"ip", "-n", ns, "addr", "add", address, "dev", veth});
            steps.push_back({"ip", "-n", ns, "link", "set", veth, "up"});
            // The limited broadcast 255.255.255.255 needs a route; this one leads only to the pair.
            steps.push_back({"ip", "-n", ns, "route", "add", "default", "dev", veth});
        }
        for (const auto &step : steps) {
            auto result = run(step);
            ASSERT_EQ(result.exit_code, 0)
                << step[0] << " " << step[1] << " " << step[2] << ": " << result.err;
        }
    }

    void TearDown() override {
        // A network namespace lives on while a process is inside it, so the nodes go before the
        // names are deleted. Deleting a namespace destroys the veth end in it and thereby the
        // other end.
        node_a.reset();
        node_b.reset();
        if (created) {
            run({"ip", "netns", "del", ns_a});
            run({"ip", "netns", "del", ns_b});
        }
    }

    // The name serves twice: as the node's directory under temp and, through COMPUTERNAME, as the
    // name its peer lists. Two nodes in one test therefore need different names.
    std::unique_ptr<ChildProcess> start(const std::string &ns, const std::string &name,
                                        std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {"ip", "netns", "exec", ns, ORVI_LAN_NODE, (temp / name).string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(argv, testing::EnvChanges{{"COMPUTERNAME", name}});
    }

    // The last "peers" line the node printed.
    static std::optional<std::string> peers_of(const ChildProcess &node) {
        // No value means no peers line has been printed yet, which tests use to wait for startup.
        // An empty string means the node is up and knows nobody. The prefix "peers " has 6
        // characters, so "peers Máy A" gives "Máy A".
        std::istringstream lines(node.out());
        std::optional<std::string> last;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("peers ", 0) == 0 || line == "peers")
                last = line.size() > 6 ? line.substr(6) : "";
        return last;
    }

    bool created = false;
};

TEST_F(NamespacePair, PeersFindEachOtherAtOnceAndForgetAStoppedOne) {
    if (!skip_reason.empty())
        GTEST_SKIP() << skip_reason;
    node_a = start(ns_a, "Máy A");
    ASSERT_TRUE(wait_until([&] { return peers_of(*node_a) == ""; }, 5s)) << node_a->out() << node_a->err();
    EXPECT_NE(node_a->out().find("listening 1"), std::string::npos);
    // Let A's first broadcast pass unheard, so that B can learn of A only through A's answer.
    std::this_thread::sleep_for(1500ms);

    node_b = start(ns_b, "Máy B");
    ASSERT_TRUE(wait_until([&] { return peers_of(*node_b).has_value(); }, 5s)) << node_b->err();
    // Taken after B's first peers line, so process startup does not count against the limit.
    auto started = Clock::now();
    EXPECT_TRUE(wait_until([&] { return peers_of(*node_b) == "Máy A"; }, 1s)) << node_b->out();
    EXPECT_TRUE(wait_until([&] { return peers_of(*node_a) == "Máy B"; }, 1s)) << node_a->out();
    // The two waits could take 1 s apiece; this bounds them together, well under the 3-4 s between
    // broadcasts, so waiting for the next periodic one would be too slow.
    EXPECT_LT(Clock::now() - started, 1100ms);

    node_b->terminate();
    auto stopped = Clock::now();
    // Waits past the upper bound checked below, so a peer dropped somewhat late is reported with
    // its measured time.
    ASSERT_TRUE(wait_until([&] { return peers_of(*node_a) == ""; }, 15s)) << node_a->out();
    auto forgotten = Clock::now() - stopped;
    // B's last announcement was at most one broadcast interval (3-4 s) before it stopped.
    EXPECT_GT(forgotten, 7500ms);
    // Together with the lower bound this shows that a silent peer survives a missed announcement
    // but does not linger.
    EXPECT_LT(forgotten, 13500ms);
}

TEST_F(NamespacePair, TextSentToADiscoveredPeerArrives) {
    if (!skip_reason.empty())
        GTEST_SKIP() << skip_reason;
    node_a = start(ns_a, "Máy A");
    node_b = start(ns_b, "Máy B", {"--send-text", "Xin chào từ B"});
    ASSERT_TRUE(wait_until(
        [&] { return node_a->out().find("event 0 Máy B Xin chào từ B") != std::string::npos; }, 5s))
        << node_a->out() << node_a->err();
    // The sender's event carries a fixed label in place of the text it sent.
    ASSERT_TRUE(
        wait_until([&] { return node_b->out().find("event 2 Máy A Đoạn chữ") != std::string::npos; }, 5s))
        << node_b->out();
}

TEST_F(NamespacePair, CopyWhosePortsAreTakenStartsWithoutListening) {
    if (!skip_reason.empty())
        GTEST_SKIP() << skip_reason;
    node_a = start(ns_a, "Máy A");
    ASSERT_TRUE(wait_until([&] { return node_a->out().find("listening 1") != std::string::npos; }, 5s));
    // Placed in ns_a on purpose: in ns_b it would have the ports to itself. It must still print
    // its peers line and keep running.
    node_b = start(ns_a, "Máy A2");
    ASSERT_TRUE(wait_until([&] { return peers_of(*node_b).has_value(); }, 5s)) << node_b->err();
    EXPECT_NE(node_b->out().find("listening 0"), std::string::npos) << node_b->out();
    EXPECT_TRUE(node_b->running());
}

} // namespace
} // namespace orvi
