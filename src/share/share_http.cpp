/*
 * Carries HTTP over libcurl in two ways: a blocking POST whose body is pulled from a callback, and
 * a GET that moves only while its reader pumps it. Both borrow the easy handle and the idle timer
 * of an HttpAgent, so the agent must outlive the transfer and serve one at a time. A streamed GET
 * is constructed, then started until its headers are in, and only then read, in exact spans or as
 * one bounded body. Transport failures come back as short kind strings from http_failure_kind,
 * while an answer with an error status still counts as a response until check_http_response turns
 * it into text.
 */
#include "share/share_http.h"

#include "base/utf8.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace orvi {

namespace {

std::mutex timeouts_mutex;
HttpTimeouts current_timeouts;

// Returns a copy made under the lock, so an agent built on one thread never sees a half-written
// set from another.
HttpTimeouts timeouts_now() {
    std::lock_guard lock(timeouts_mutex);
    return current_timeouts;
}

// Null when curl_easy_init failed in the agent's constructor, so each request checks the result
// before using it.
CURL* easy(const HttpAgent& agent) {
    return static_cast<CURL*>(agent.handle());
}

// A CR or LF in a header value would end the header there and start another one of the value's
// making; no other control character belongs in one either (a tab does).
bool is_safe_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Plain char may be signed: without the cast, bytes from 0x80 up, as in UTF-8 text, would
        // be negative, fall below 0x20 and be refused.
        auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7F;
    });
}

bool headers_are_safe(const HttpHeaders& headers) {
    return std::all_of(headers.begin(), headers.end(),
                       [](const auto& header) { return is_safe_header_value(header.second); });
}

// A header list in the order given.
struct HeaderList {
    // libcurl keeps only a pointer to this list, so the HeaderList has to live until the transfer
    // is over and the handle's header option is reset. The lines themselves are copied by
    // curl_slist_append, which is why temporaries may be passed.
    curl_slist* list = nullptr;
    explicit HeaderList(const HttpHeaders& headers) {
        for (const auto& [name, value] : headers)
            list = curl_slist_append(list, fmt::format("{}: {}", name, value).c_str());
    }
    void add(const char* line) { list = curl_slist_append(list, line); }
    ~HeaderList() { curl_slist_free_all(list); }
};

// Compares without regard to ASCII case by lowering the line only, so `name` must be given in
// lower case. The colon has to follow the name directly: "Content-Length: 42" matches
// "content-length" because the character at index 14 is ':'.
bool header_named(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i])
            return false;
    }
    return true;
}

// Call it only after header_named matched: that proves a colon at `name_size`, so the substr start
// is within the line. For "Content-Length: 42\r\n" and 14, the cut leaves " 42\r\n" and the
// trimming "42". The result is a copy because the line belongs to libcurl and lasts only for the
// callback.
std::string header_value(std::string_view line, std::size_t name_size) {
    std::string_view v = line.substr(name_size + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return std::string(v);
}

// The connect time stays 0 until a connection is made. It describes the handle's latest transfer,
// so it must be asked before the next one starts.
bool was_connected(CURL* handle) {
    curl_off_t connect_time = 0;
    return curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connect_time) == CURLE_OK && connect_time > 0;
}

} // namespace

// Reaches only agents made afterwards, since the HttpAgent constructor copies the values into its
// handle and timer.
void set_http_timeouts_for_testing(HttpTimeouts timeouts) {
    std::lock_guard lock(timeouts_mutex);
    current_timeouts = timeouts;
}

// libcurl has no read and write time-outs of its own, and its low-speed limit judges an average
// over the last seconds, so a stall after fast bytes was given up only some seconds late. This
// timer counts from the last byte that moved in either direction.
struct HttpAgent::IdleTimer {
    using Clock = std::chrono::steady_clock;
    Clock::duration limit;
    Clock::time_point last_move = Clock::now();
    curl_off_t down = 0, up = 0;
    bool expired = false;

    // A transfer that waited for its reader, not for the network, counts from now.
    void touch() { last_move = Clock::now(); }
    // A new transfer starts afresh.
    void restart() {
        last_move = Clock::now();
        down = up = 0;
        expired = false;
    }
    // libcurl calls this regularly, even when no bytes flow, with running totals for the transfer;
    // any change in either total counts as movement. With a limit of 30 seconds and the last move
    // at second 100, a call at 129 lets the transfer go on and one at 130 aborts it. The time
    // spent connecting counts as well, as both totals are still 0 then.
    static int on_progress(void* self, curl_off_t, curl_off_t now_down, curl_off_t, curl_off_t now_up) {
        auto* idle = static_cast<IdleTimer*>(self);
        auto now = Clock::now();
        if (now_down != idle->down || now_up != idle->up) {
            idle->down = now_down;
            idle->up = now_up;
            idle->last_move = now;
            return 0;
        }
        if (now - idle->last_move < idle->limit)
            return 0;
        // Remembered because libcurl reports only a general abort code; failure_text uses the flag
        // to give the time-out's own text instead.
        idle->expired = true;
        return 1; // CURLE_ABORTED_BY_CALLBACK
    }
    std::string text() const {
        return fmt::format("Operation timed out: no data moved for {} seconds",
                           std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    }
};

HttpAgent::HttpAgent() : m_idle(std::make_unique<IdleTimer>()) {
    static std::once_flag global;
    // The global set-up must come before the first easy handle and is not to be repeated for each
    // agent, which may be made on different threads.
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* handle = curl_easy_init();
    m_handle = handle;
    if (!handle)
        return;
    HttpTimeouts t = timeouts_now();
    // One timer watches both directions, so it takes the longer limit; the shorter one would cut
    // off a transfer that is still within its allowance the other way.
    m_idle->limit = std::max(t.read, t.write);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.connect.count()));
    // Progress calls are off by default in libcurl; without this line on_progress would not run
    // and a stalled transfer would not be given up.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &IdleTimer::on_progress);
    // The timer lives on the heap, so this address stays valid when the agent is moved.
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, m_idle.get());
    // Keeps libcurl from using signals for its time-outs, which would disturb a process with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Other schemes are refused by libcurl itself: a "file:" URL fails with
    // CURLE_UNSUPPORTED_PROTOCOL, shown as "Unknown Scheme".
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
}

HttpAgent::HttpAgent(HttpAgent&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_idle(std::move(other.m_idle)) {}
HttpAgent& HttpAgent::operator=(HttpAgent&& other) noexcept {
    // Swapping leaves this agent's former handle and timer in `other`, whose destructor releases
    // them.
    std::swap(m_handle, other.m_handle);
    std::swap(m_idle, other.m_idle);
    return *this;
}
HttpAgent::~HttpAgent() {
    if (m_handle)
        curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

HttpAgent make_http_agent() {
    return HttpAgent();
}

// `connected` matters only for time-outs and aborts, whose code alone does not tell whether the
// server was ever reached.
std::string http_failure_kind(int curl_code, bool connected) {
    switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_URL_MALFORMAT:
        return "Bad URL";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Unknown Scheme";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Dns Failed";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Malformed proxy";
    case CURLE_PROXY:
        return "Proxy failed to connect";
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "Connection Failed";
    case CURLE_TOO_MANY_REDIRECTS:
        return "Too Many Redirects";
    case CURLE_WEIRD_SERVER_REPLY:
        return "Bad Status";
    case CURLE_BAD_CONTENT_ENCODING:
        return "Bad Header";
    case CURLE_HTTP_RETURNED_ERROR:
        return "HTTP status error";
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK: // only the idle timer aborts
        return connected ? "Network Error" : "Connection Failed";
    default:
        return "Network Error";
    }
}

// Prefers the server's own message: a 404 with {"error":"gone"} gives "gone". A body that is empty
// or not JSON makes the parser throw, and one without a string under "error" falls through; both
// end in the general text with the status number.
std::string http_error_status_text(long status, std::string_view body) {
    try {
        auto value = nlohmann::json::parse(lossy_utf8(body));
        if (value.is_object()) {
            auto it = value.find("error");
            if (it != value.end() && it->is_string())
                return it->get<std::string>();
        }
    } catch (const std::exception&) {
    }
    return fmt::format("Máy chủ trả lỗi {}", status);
}

// Statuses below 400 pass through unchanged, redirects included. A body that was cut short is
// replaced by an empty one, so the error text then comes from the status alone.
std::expected<HttpResponse, std::string> check_http_response(HttpResult result) {
    if (!result)
        return std::unexpected(fmt::format("Không kết nối được máy chủ: {}", result.error().kind));
    if (result->status < 400)
        return std::move(*result);
    return std::unexpected(
        http_error_status_text(result->status, result->body_complete ? result->body : std::string()));
}

namespace {

struct BodySink {
    HttpResponse* response;
    static std::size_t write(char* data, std::size_t, std::size_t n, void* self) {
        auto* sink = static_cast<BodySink*>(self);
        std::string& body = sink->response->body;
        // The inner min keeps the unsigned subtraction from wrapping.
        std::size_t room = http_body_limit - std::min(body.size(), http_body_limit);
        if (n > room)
            sink->response->body_complete = false;
        body.append(data, std::min(n, room));
        // Reports all bytes as taken even when some are dropped, because a smaller count would
        // make libcurl fail the transfer. With room for 10 bytes and a call of 16, 10 are kept, 16
        // are reported and the body is marked incomplete.
        return n;
    }
};

struct BodySource {
    BodyRead* read;
    static std::size_t call(char* buffer, std::size_t size, std::size_t n, void* self) {
        auto* source = static_cast<BodySource*>(self);
        auto got = (*source->read)(std::span(reinterpret_cast<std::uint8_t*>(buffer), size * n));
        // The reader's own error text ends here: libcurl turns the abort into
        // CURLE_ABORTED_BY_CALLBACK, and http_post_stream returns only the kind. A count of 0, by
        // contrast, tells libcurl that the body has ended.
        if (!got)
            return CURL_READFUNC_ABORT;
        return *got;
    }
};

} // namespace

HttpResult http_post_stream(HttpAgent& agent, const std::string& url, const HttpHeaders& headers,
                            std::uint64_t length, BodyRead read) {
    CURL* handle = easy(agent);
    if (!handle)
        return std::unexpected(HttpFailure{"Network Error"});
    if (!headers_are_safe(headers))
        return std::unexpected(HttpFailure{"Bad Header"});
    // The agent may have carried an earlier request, whose byte totals, last move and expired flag
    // must not be held against this one.
    agent.idle().restart();
    HeaderList list(headers);
    // No 100-continue round trip: the body follows the headers at once.
    list.add("Expect:");
    HttpResponse response;
    BodySink sink{&response};
    BodySource source{&read};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // Announces the exact length, so the body goes out with a Content-Length; `read` has to
    // deliver that many bytes.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &BodySource::call);
    curl_easy_setopt(handle, CURLOPT_READDATA, &source);
    curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, 1L << 20);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.list);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &BodySink::write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(handle);
    // The list is freed when this function returns, while the handle lives on in the agent and
    // would keep pointing at it.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    if (code != CURLE_OK)
        return std::unexpected(HttpFailure{http_failure_kind(code, was_connected(handle))});
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

// The streamed GET runs on a multi handle driven by the reader: libcurl fills the buffer until
// it holds 256 KiB, then the transfer pauses until the reader has taken bytes out.
struct HttpBodyStream::State {
    // Checked before a call's bytes are added, so the buffer can pass it by one call: at 262,143
    // bytes, a call of 16,384 is still accepted whole and leaves 278,527.
    static constexpr std::size_t buffer_limit = 262'144;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    HttpAgent::IdleTimer* idle = nullptr;
    HeaderList headers{{}};
    std::vector<std::uint8_t> buffer;
    std::size_t offset = 0;
    // A pending read_exact's destination: arriving bytes go there first, without a copy through
    // the buffer.
    std::uint8_t* target = nullptr;
    std::size_t target_left = 0;
    bool paused = false;
    bool hold_back = false; // set while the body is read by read_exact
    bool headers_done = false;
    bool finished = false;
    CURLcode result = CURLE_OK;
    long status = 0;
    std::optional<std::string> content_length;
    char error[CURL_ERROR_SIZE] = {};

    std::size_t buffered() const { return buffer.size() - offset; }

    static std::size_t on_write(char* data, std::size_t, std::size_t n, void* self) {
        auto* s = static_cast<State*>(self);
        std::size_t direct = 0;
        // Direct copying is allowed only with an empty buffer; otherwise newer bytes would
        // overtake older ones still waiting there.
        if (s->target_left > 0 && s->buffered() == 0) {
            direct = std::min(n, s->target_left);
            std::memcpy(s->target, data, direct);
            s->target += direct;
            s->target_left -= direct;
        }
        if (direct == n)
            return n;
        // Bytes that went direct left the buffer empty, so a pause only ever hands back a whole call.
        // While the reader reads exact spans, a call that finds no span waiting is held back by
        // libcurl until the next read rather than gathered here: it then goes straight into that
        // read's span instead of being copied twice.
        if (s->buffered() >= buffer_limit || (s->hold_back && direct == 0)) {
            // After a pause libcurl delivers the same bytes again, so nothing of this call may
            // have been stored before this return.
            s->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (s->offset > 0 && s->offset == s->buffer.size()) {
            s->buffer.clear();
            s->offset = 0;
        }
        s->buffer.insert(s->buffer.end(), data + direct, data + n);
        return n;
    }

    static std::size_t on_header(char* data, std::size_t, std::size_t n, void* self) {
        auto* s = static_cast<State*>(self);
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            s->content_length.reset(); // a new answer (after an interim 1xx) starts its own headers
        } else if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &code);
            // The blank line after an interim answer such as 103 is passed over, so start() keeps
            // waiting for the headers of the final one.
            if (code >= 200) {
                s->status = code;
                s->headers_done = true;
            }
        } else if (header_named(line, "content-length")) {
            s->content_length = header_value(line, std::strlen("content-length"));
        }
        return n;
    }

    // Lets libcurl move the transfer on once, waiting up to a second for the socket.
    void pump() {
        // Mirrors the pause conditions in on_write: resuming while they still hold would only
        // pause the transfer again.
        if (paused && buffered() < buffer_limit && (!hold_back || target_left > 0)) {
            // Cleared before the resume because curl_easy_pause may call on_write at once, and
            // that call may set it again.
            paused = false;
            // Must come before the transfer moves on, or on_progress would count the reader's own
            // delay as a stall.
            idle->touch();
            curl_easy_pause(easy, CURLPAUSE_CONT);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                finished = true;
                result = msg->data.result;
            }
        }
        // A paused transfer waits for its reader, not for the socket, so polling here could lose
        // up to a second for nothing.
        if (finished || paused)
            return;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    std::string failure_text() const {
        // Asked first, as an expired timer also leaves an abort code in `result`. A result of
        // CURLE_OK here means that the answer ended cleanly but with fewer bytes than the reader
        // wanted.
        if (idle->expired)
            return idle->text();
        if (result == CURLE_OK)
            return "Kết nối bị đóng trước khi tải xong";
        return error[0] ? std::string(error) : std::string(curl_easy_strerror(result));
    }
};

// Only prepares the transfer; nothing is sent until start() pumps. libcurl holds pointers into the
// State, which therefore sits on the heap at a fixed address.
HttpBodyStream::HttpBodyStream(HttpAgent& agent, const std::string& url)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.easy = easy(agent);
    s.idle = &agent.idle();
    s.idle->restart();
    s.multi = curl_multi_init();
    if (!s.easy || !s.multi)
        return;
    curl_easy_setopt(s.easy, CURLOPT_URL, url.c_str());
    // Turns a handle last used for a POST back to GET, since options stay set between requests.
    curl_easy_setopt(s.easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(s.easy, CURLOPT_WRITEFUNCTION, &State::on_write);
    curl_easy_setopt(s.easy, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(s.easy, CURLOPT_HEADERFUNCTION, &State::on_header);
    curl_easy_setopt(s.easy, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(s.easy, CURLOPT_ERRORBUFFER, s.error);
    curl_easy_setopt(s.easy, CURLOPT_BUFFERSIZE, 1024L * 1024);
    curl_multi_add_handle(s.multi, s.easy);
}

HttpBodyStream::~HttpBodyStream() {
    State& s = *m_state;
    if (s.multi) {
        if (s.easy) {
            curl_multi_remove_handle(s.multi, s.easy);
            // The error buffer is part of the State about to be freed, while the easy handle
            // remains with the agent.
            curl_easy_setopt(s.easy, CURLOPT_ERRORBUFFER, nullptr);
        }
        curl_multi_cleanup(s.multi);
    }
}

// Succeeds for any final status, 404 included. Headers are checked before failure, so an answer
// that arrived and ended within one pump still counts as started; a later failure shows up when
// the body is read.
std::expected<void, HttpFailure> HttpBodyStream::start() {
    State& s = *m_state;
    if (!s.easy || !s.multi)
        return std::unexpected(HttpFailure{"Network Error"});
    while (!s.headers_done && !s.finished)
        s.pump();
    if (s.headers_done)
        return {};
    return std::unexpected(HttpFailure{http_failure_kind(s.result, was_connected(s.easy))});
}

long HttpBodyStream::status() const {
    return m_state->status;
}

const std::optional<std::string>& HttpBodyStream::content_length() const {
    return m_state->content_length;
}

// Empties the buffer first, then lets on_write fill the rest of the span directly. With 5 bytes
// buffered and a span of 12, 5 are copied and 7 awaited; a call of 16 then gives 7 to the span and
// leaves 9 for the next read. Bytes buffered before a failure are still served, and when the read
// fails the span may be partly filled.
std::expected<void, std::string> HttpBodyStream::read_exact(std::span<std::uint8_t> out) {
    State& s = *m_state;
    s.hold_back = true;
    std::size_t take = std::min(out.size(), s.buffered());
    if (take > 0)
        std::memcpy(out.data(), s.buffer.data() + s.offset, take);
    s.offset += take;
    if (s.offset == s.buffer.size()) {
        s.buffer.clear();
        s.offset = 0;
    } else if (s.offset > State::buffer_limit) {
        // Consumed bytes are dropped only once more than 256 KiB of them have gathered, so small
        // reads do not shift the buffer every time.
        s.buffer.erase(s.buffer.begin(), s.buffer.begin() + static_cast<std::ptrdiff_t>(s.offset));
        s.offset = 0;
    }
    s.target = out.data() + take;
    s.target_left = out.size() - take;
    while (s.target_left > 0 && !s.finished)
        s.pump();
    bool short_read = s.target_left > 0;
    // The span belongs to the caller and may be gone after the return, so on_write must not find
    // it in a later pump.
    s.target = nullptr;
    s.target_left = 0;
    if (short_read)
        return std::unexpected(s.failure_text());
    return {};
}

HttpResponse HttpBodyStream::read_rest(std::size_t limit) {
    State& s = *m_state;
    // No span is waiting here: with hold_back still set, on_write would pause at the first bytes,
    // pump() would not resume, and the loop below would never end.
    s.hold_back = false;
    HttpResponse response;
    response.status = s.status;
    while (true) {
        std::size_t room = limit - std::min(limit, response.body.size());
        std::size_t take = std::min(room, s.buffered());
        if (take > 0)
            response.body.append(reinterpret_cast<const char*>(s.buffer.data() + s.offset), take);
        s.offset += take;
        // Bytes left over prove that the body is longer than the limit: with a limit of 10, 4
        // bytes taken and 9 more buffered, 6 are added and 3 remain. A body of exactly the limit
        // leaves none and can still be complete.
        if (s.buffered() > 0) {
            response.body_complete = false;
            return response;
        }
        s.buffer.clear();
        s.offset = 0;
        if (s.finished) {
            // A transfer that breaks off midway gives the part received, marked incomplete, rather
            // than an error.
            response.body_complete = s.result == CURLE_OK;
            return response;
        }
        s.pump();
    }
}

HttpResult http_get(HttpAgent& agent, const std::string& url, const HttpHeaders& headers) {
    CURL* handle = easy(agent);
    if (!handle)
        return std::unexpected(HttpFailure{"Network Error"});
    if (!headers_are_safe(headers))
        return std::unexpected(HttpFailure{"Bad Header"});
    HeaderList list(headers);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.list);
    HttpResult result;
    {
        // Ends with the inner block, so the handle has left the multi handle before the header
        // option is reset and the list freed.
        HttpBodyStream stream(agent, url);
        if (auto started = stream.start(); !started) {
            result = std::unexpected(started.error());
        } else {
            result = stream.read_rest(http_body_limit);
        }
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    return result;
}

} // namespace orvi
