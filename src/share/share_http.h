#pragma once
// The share client's HTTP: a fresh libcurl agent per job, answers read whole or streamed, and the
// one rule that turns a failed exchange into the text shown to the user.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvi {

struct HttpTimeouts {
    std::chrono::seconds connect{10};
    std::chrono::seconds read{120};  // no byte received for this long
    std::chrono::seconds write{120}; // no byte sent for this long
};

// The timeouts of agents made from now on; tests shorten them to see a stalling server.
void set_http_timeouts_for_testing(HttpTimeouts timeouts);

// One libcurl handle, for the requests of one job.
class HttpAgent {
public:
    HttpAgent();
    HttpAgent(HttpAgent&&) noexcept;
    HttpAgent& operator=(HttpAgent&&) noexcept;
    ~HttpAgent();
    void* handle() const { return m_handle; }

    // The time-out of the agent's transfers: no byte moved in either direction for this long.
    struct IdleTimer;
    IdleTimer& idle() const { return *m_idle; }

private:
    void* m_handle = nullptr;
    std::unique_ptr<IdleTimer> m_idle;
};

HttpAgent make_http_agent();

using HttpHeaders = std::vector<std::pair<std::string, std::string>>; // sent in this order

// An exchange that got no usable answer: the HTTP client's short name of the failure kind.
struct HttpFailure {
    std::string kind;
};

struct HttpResponse {
    long status = 0;
    std::string body;          // at most http_body_limit bytes
    bool body_complete = true; // false when the body was longer or could not be read whole
};

inline constexpr std::size_t http_body_limit = 10'485'760;

using HttpResult = std::expected<HttpResponse, HttpFailure>;

// A status below 400 passes; a transport failure gives "Không kết nối được máy chủ: {kind}"; an
// error status gives the answer's JSON `error` string, else "Máy chủ trả lỗi {status}".
std::expected<HttpResponse, std::string> check_http_response(HttpResult result);

// The text for an error status and its body (empty when the body was not read whole).
std::string http_error_status_text(long status, std::string_view body);

// The kind name of a libcurl result code; `connected` tells a time-out after the connection stood
// from one while connecting.
std::string http_failure_kind(int curl_code, bool connected);

// GET with the headers; the body read whole (up to the limit).
HttpResult http_get(HttpAgent& agent, const std::string& url, const HttpHeaders& headers);

// POST of a body of exactly `length` bytes pulled from `read` (0 ends it; an error fails the
// request as a transport failure).
using BodyRead = std::function<std::expected<std::size_t, std::string>(std::span<std::uint8_t>)>;
HttpResult http_post_stream(HttpAgent& agent, const std::string& url, const HttpHeaders& headers,
                            std::uint64_t length, BodyRead read);

// A GET whose body is pulled by the reader as it arrives, at most 256 KiB buffered ahead.
class HttpBodyStream {
public:
    HttpBodyStream(HttpAgent& agent, const std::string& url);
    HttpBodyStream(const HttpBodyStream&) = delete;
    HttpBodyStream& operator=(const HttpBodyStream&) = delete;
    ~HttpBodyStream();

    // Waits for the answer's status and headers.
    std::expected<void, HttpFailure> start();
    long status() const;
    // The last Content-Length header of the answer, as sent.
    const std::optional<std::string>& content_length() const;
    // Fills `out` exactly: the transfer's error text when it breaks or ends first.
    std::expected<void, std::string> read_exact(std::span<std::uint8_t> out);
    // The rest of the body, at most `limit` bytes; body_complete false when it was longer or broke.
    HttpResponse read_rest(std::size_t limit);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace orvi
