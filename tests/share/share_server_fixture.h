/*
 * Starts a Python server as a child process, learns its port from what it prints, and then talks
 * to it over HTTP with the program's own client. Tests steer it through a control path and read
 * back its record of requests through another. The constructor reports no failure itself, so up()
 * has to be checked before anything else is used.
 */
#pragma once
// The test share server (share_server.py) on loopback, started once per test program, with helpers
// to set its faults and to read back what reached it.

#include "share/share_http.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace orvi::testing {

inline constexpr const char* share_test_token = "ma-thu-123";
inline constexpr std::uint64_t share_test_max_bytes = 64ull << 20;

class ShareTestServer {
public:
    ShareTestServer()
        : m_child({"/usr/bin/python3", ORVI_SHARE_SERVER_SCRIPT, share_test_token,
                   std::to_string(share_test_max_bytes)}) {
        // Also ends when the child has exited, so a script that fails at once doesn't cost the
        // full 30 seconds.
        wait_until([this] { return m_child.out().find('\n') != std::string::npos || !m_child.running(); },
                   std::chrono::seconds(30));
        std::string out = m_child.out();
        // The number starts after the five characters of "PORT ", and stoi stops at the line's
        // end. With any other output the port stays 0 and up() is false.
        if (out.starts_with("PORT "))
            m_port = std::stoi(out.substr(5));
    }

    bool up() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string stderr_text() const { return m_child.err(); }

    // {"fault": name, …}; an empty object clears the fault.
    void set_fault(const nlohmann::json& fault) const {
        std::string body = fault.dump();
        std::size_t at = 0;
        HttpAgent agent = make_http_agent();
        auto result = http_post_stream(agent, base() + "/_control", {{"Content-Type", "application/json"}},
                                       body.size(), [&](std::span<std::uint8_t> out) {
                                           // The client may ask for the body in pieces: each call
                                           // copies what fits and moves the position on. Once the
                                           // body is used up, the result is 0.
                                           std::size_t n = std::min(out.size(), body.size() - at);
                                           std::memcpy(out.data(), body.data() + at, n);
                                           at += n;
                                           return std::expected<std::size_t, std::string>(n);
                                       });
        // A fatal assertion leaves only this function; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(result.has_value() && result->status == 200) << "the test server took no fault";
    }
    void clear_fault() const { set_fault(nlohmann::json::object()); }

    // Every request the server has seen: {"method", "path", "headers": [[name, value], …]}.
    nlohmann::json requests() const {
        HttpAgent agent = make_http_agent();
        auto result = http_get(agent, base() + "/_control/requests", {});
        // A failed fetch looks like an empty list, so callers should check the size before they
        // index into it.
        if (!result || result->status != 200)
            return nlohmann::json::array();
        return nlohmann::json::parse(result->body);
    }

private:
    // Owned by the fixture, so the child process is tied to this object's life.
    ChildProcess m_child;
    int m_port = 0;
};

} // namespace orvi::testing
