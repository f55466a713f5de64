#pragma once
// A private X server (Xvfb) and a private D-Bus session bus, started for one test and stopped after it.

#include "support/process.h"

#include <memory>
#include <string>

namespace orvi::testing {

class XvfbServer {
public:
    // Screen size "WxHxD"; throws when Xvfb cannot start.
    explicit XvfbServer(const std::string& screen = "1920x1080x24");
    const std::string& display() const { return m_display; } // ":N"
    // The environment change that points a child at this server.
    EnvChanges env() const { return {{"DISPLAY", m_display}}; }
    // Ends the server now, as a session that closes does.
    void stop() { m_process.reset(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_display;
};

class DbusSession {
public:
    DbusSession();
    const std::string& address() const { return m_address; }
    EnvChanges env() const { return {{"DBUS_SESSION_BUS_ADDRESS", m_address}}; }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_address;
};

} // namespace orvi::testing
