/*
 * Fetches over HTTP or HTTPS with libcurl, either as one bounded string or as a stream of pieces.
 * Both ways prepare the handle through setup and then run curl_easy_perform, which calls the
 * callbacks with a state object on the caller's stack. For a stream, on_header records how the
 * body is framed, on_body counts and buffers the bytes, and StreamState hands out the total and
 * then the pieces. A callback stops the transfer by returning 0 and leaves its reason in the
 * state, so the state is looked at before curl's own code.
 */
#include "update/update_http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <optional>

namespace orvi {

namespace {

constexpr std::size_t piece_size = 262'144;

// Global set-up must not run twice at once; call_once also makes a second thread wait until the
// first call has finished.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// curl keeps a pointer to `error` while the handle is in use, so a Transfer has to stay where it
// is after setup.
struct Transfer {
    Easy easy{nullptr, curl_easy_cleanup};
    char error[CURL_ERROR_SIZE] = {};
};

std::expected<void, std::string> setup(Transfer& t, const std::string& url, const HttpLimits& limits) {
    global_init();
    t.easy.reset(curl_easy_init());
    if (!t.easy)
        return std::unexpected(std::string("curl_easy_init"));
    CURL* c = t.easy.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Without this a 404 page would arrive as a normal body and be taken for the manifest or the
    // installer.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
    // The read timeout: less than one byte per second for the whole stall limit ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
    // Only the web: a manifest or download address cannot reach files or other protocols, and a
    // redirect cannot turn https into http.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    return {};
}

std::string error_text(const Transfer& t, CURLcode code) {
    if (t.error[0])
        return t.error;
    return curl_easy_strerror(code);
}

// A header line's value when its name is `name` (lower case, with the colon), else nothing.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
    if (line.size() < name.size())
        return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i])
            return std::nullopt;
    }
    std::string_view value = line.substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() &&
           (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    // The result views curl's own header data, good only during the callback, which is why
    // on_header copies the length. "Content-Length: 1048576" with its line end gives "1048576".
    return value;
}

struct StreamState {
    const HttpLimits* limits = nullptr;
    const std::function<void(std::uint64_t)>* total = nullptr;
    const std::function<std::expected<void, std::string>(std::string_view)>* piece = nullptr;
    std::optional<std::string> content_length{};
    bool transfer_encoding = false; // chunks or another coding: the body does not end by its length
    bool total_sent = false;
    std::uint64_t announced = 0, received = 0;
    std::string buffer{};
    std::optional<std::string> failure{};

    // Once, before the first piece: the framing checked and the total handed on.
    bool send_total() {
        if (total_sent)
            return true;
        total_sent = true;
        if (transfer_encoding && content_length) {
            failure = "Máy chủ cập nhật gửi cả Transfer-Encoding lẫn Content-Length";
            return false;
        }
        // An unreadable length becomes 0 just like a missing one, so count then applies the
        // ceiling instead.
        announced = content_length ? content_length_value(*content_length) : 0;
        (*total)(announced);
        return true;
    }
    // Counts the bytes that arrived against what was announced, or the ceiling without it.
    bool count(std::size_t n) {
        // With 1,000 bytes announced, blocks of 600 and 500 make 1,100 and fail before the second
        // block is buffered; exactly 1,000 passes.
        received += n;
        if (announced != 0 && received > announced) {
            failure = "Máy chủ cập nhật gửi nhiều hơn độ dài đã báo";
            return false;
        }
        if (announced == 0 && received > limits->unannounced_body) {
            failure = fmt::format("Bản cập nhật không báo độ dài và dài hơn {} MB",
                                  limits->unannounced_body / (1024 * 1024));
            return false;
        }
        return true;
    }
    // Serves full buffers and the end of the transfer alike: after an empty body it still hands on
    // the total but calls no piece.
    bool flush() {
        if (!send_total())
            return false;
        if (buffer.empty())
            return true;
        auto done = (*piece)(buffer);
        buffer.clear();
        if (!done) {
            failure = done.error();
            return false;
        }
        return true;
    }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<StreamState*>(user);
    std::string_view line(data, size * count);
    // A new status line (after an interim 1xx answer) starts a new set of headers.
    if (line.starts_with("HTTP/")) {
        state->content_length.reset();
        state->transfer_encoding = false;
    } else if (auto length = header_value(line, "content-length:")) {
        state->content_length = std::string(*length);
    } else if (header_value(line, "transfer-encoding:")) {
        state->transfer_encoding = true;
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<StreamState*>(user);
    std::string_view bytes(data, size * count);
    if (!state->send_total() || !state->count(bytes.size()))
        return 0; // ends the transfer with a write error
    while (!bytes.empty()) {
        // The buffer is never full here, because a full one has just been flushed, so `take` is at
        // least 1. With 262,000 bytes held and 16,384 arriving, 144 complete a piece and the other
        // 16,240 start the next.
        std::size_t take = std::min(bytes.size(), piece_size - state->buffer.size());
        state->buffer.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (state->buffer.size() == piece_size && !state->flush())
            return 0;
    }
    return size * count;
}

struct TextState {
    std::size_t most;
    std::string body;
    bool too_long = false;
};

std::size_t on_text(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<TextState*>(user);
    // The body never grows past `most`, so this subtraction cannot wrap below zero.
    if (size * count > state->most - state->body.size()) {
        state->too_long = true;
        return 0;
    }
    state->body.append(data, size * count);
    return size * count;
}

} // namespace

// Gives 0 for an empty, non-numeric or too large value, the same as for a real 0; StreamState then
// treats the length as not announced.
std::uint64_t content_length_value(std::string_view value) {
    if (value.starts_with('+'))
        value.remove_prefix(1);
    if (value.empty())
        return 0;
    std::uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return 0;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, which would wrap silently. For n = 1844674407370955161
        // a digit 5 gives exactly UINT64_MAX and passes, while a digit 6 is refused.
        if (n > (UINT64_MAX - digit) / 10)
            return 0;
        n = n * 10 + digit;
    }
    return n;
}

std::expected<std::string, std::string> http_get_text(const std::string& url, const HttpLimits& limits) {
    Transfer t;
    if (auto ok = setup(t, url, limits); !ok)
        return std::unexpected(ok.error());
    TextState state{limits.text_body, {}, false};
    curl_easy_setopt(t.easy.get(), CURLOPT_WRITEFUNCTION, on_text);
    curl_easy_setopt(t.easy.get(), CURLOPT_WRITEDATA, &state);
    CURLcode code = curl_easy_perform(t.easy.get());
    if (state.too_long)
        return std::unexpected(fmt::format("Tệp mô tả bản cập nhật dài hơn {} KB", limits.text_body / 1024));
    if (code != CURLE_OK)
        return std::unexpected(error_text(t, code));
    return std::move(state.body);
}

// On success `total` has run exactly once, before any piece and even for an empty body. Pieces are
// 262,144 bytes each, except that the last may be shorter. They view a buffer that is cleared
// right after the call, so `piece` must copy what it wants to keep.
std::expected<void, std::string>
http_get_stream(const std::string& url, const HttpLimits& limits,
                const std::function<void(std::uint64_t)>& total,
                const std::function<std::expected<void, std::string>(std::string_view)>& piece) {
    Transfer t;
    if (auto ok = setup(t, url, limits); !ok)
        return std::unexpected(ok.error());
    StreamState state;
    state.limits = &limits;
    state.total = &total;
    state.piece = &piece;
    state.buffer.reserve(piece_size);
    curl_easy_setopt(t.easy.get(), CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(t.easy.get(), CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(t.easy.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(t.easy.get(), CURLOPT_WRITEDATA, &state);
    CURLcode code = curl_easy_perform(t.easy.get());
    if (state.failure)
        return std::unexpected(*state.failure);
    if (code != CURLE_OK)
        return std::unexpected(error_text(t, code));
    // Bytes that did not fill a whole piece are still buffered here; without this flush the end of
    // the body would be lost.
    if (!state.flush())
        return std::unexpected(*state.failure);
    return {};
}

} // namespace orvi
