#include "support/session.h"

#include "support/test_time.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace orvi::testing {

namespace {

// Both servers print one line on standard output once they are ready.
std::string first_line(ChildProcess& process, const char* what) {
    std::string line;
    bool ok = wait_until(
        [&] {
            std::string out = process.out();
            auto nl = out.find('\n');
            if (nl == std::string::npos)
                return false;
            line = out.substr(0, nl);
            return true;
        },
        scaled(std::chrono::seconds(20)));
    if (!ok)
        throw std::runtime_error(std::string(what) + " did not start: " + process.err());
    return line;
}

} // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    m_process = std::make_unique<ChildProcess>(std::vector<std::string>{
        "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    m_display = ":" + first_line(*m_process, "Xvfb");
}

DbusSession::DbusSession() {
    // A socket file rather than an abstract socket, so that programs in another network
    // namespace (see without_network) reach the bus too.
    m_process = std::make_unique<ChildProcess>(std::vector<std::string>{
        "dbus-daemon", "--session", "--nofork", "--print-address=1",
        "--address=unix:dir=" + std::filesystem::temp_directory_path().string()});
    m_address = first_line(*m_process, "dbus-daemon");
}

} // namespace orvi::testing
