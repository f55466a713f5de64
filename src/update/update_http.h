#pragma once
// The self-update's HTTP requests: connect within 10 s, give up when the server stays silent for
// the stall limit (the read timeout), never an overall limit, no headers of our own.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace orvi {

struct HttpLimits {
    std::chrono::seconds connect{10};
    std::chrono::seconds stall{60};
    // The most a text body (the manifest) may hold.
    std::size_t text_body = 64 * 1024;
    // The most a streamed body without a Content-Length may hold (256 MiB).
    std::uint64_t unannounced_body = 256ull * 1024 * 1024;
};

// The body of a GET, refused past `limits.text_body`; the error is the HTTP client's text (an
// error status included) or the refusal.
std::expected<std::string, std::string> http_get_text(const std::string& url, const HttpLimits& limits);

// A GET whose body goes to `piece` as it arrives, in pieces of up to 256 KiB (one buffer). `total`
// is called once, before the first piece, with the Content-Length read as an unsigned decimal
// (optional "+"), 0 when missing or not a number. A piece that fails ends the transfer with its error.
// A body is refused when it comes both in chunks and with a Content-Length, when it runs past the
// Content-Length, or, without one, past `limits.unannounced_body`.
std::expected<void, std::string>
http_get_stream(const std::string& url, const HttpLimits& limits,
                const std::function<void(std::uint64_t)>& total,
                const std::function<std::expected<void, std::string>(std::string_view)>& piece);

// The Content-Length rule above, on a header value.
std::uint64_t content_length_value(std::string_view value);

} // namespace orvi
