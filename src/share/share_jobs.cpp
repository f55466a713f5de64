/*
 * Runs an upload, a download or a server check from start to finish on the calling thread, then
 * publishes the outcome in the shared state. The inner functions return a value or the text to
 * show, so they can leave at the first failure without touching the final status. The outer
 * functions turn that result into a status, or pass the text to share_job_failed. Progress travels
 * separately, through the share and ctx handed to the upload body and the blob reader. Each final
 * write holds the lock in its own block, which closes before the repaint is requested.
 */
#include "share/share_jobs.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "share/blob_format.h"
#include "share/blob_reader.h"
#include "share/share_files.h"
#include "share/share_http.h"
#include "share/share_link.h"
#include "share/upload_body.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <charconv>
#include <cstring>

namespace orvi {

namespace fs = std::filesystem;

std::string bad_server_data_error() {
    return "Máy chủ trả dữ liệu lạ";
}

// With expires 7200 and now 3600 this gives 1; with expires 0, the value upload keeps when the
// answer has none, it gives 0.
double share_hours_left(double expires, double now) {
    double hours = (expires - now) / 3600.0;
    return hours > 0 ? hours : 0;
}

namespace {

// The key is wiped when the job ends.
struct KeyBytes {
    ShareKey bytes{};
    // OPENSSL_cleanse rather than memset, since the compiler may drop a plain store to memory that
    // is about to die.
    ~KeyBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Clamped to 0 for a clock set before 1970.
double unix_now() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    double seconds = std::chrono::duration<double>(since).count();
    return seconds > 0 ? seconds : 0;
}

// Turns the parser's exception into an error value, so a malformed answer ends the job with the
// parser's text instead of an exception leaving the thread.
std::expected<nlohmann::json, std::string> parse_answer(const std::string& body) {
    try {
        return nlohmann::json::parse(body);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

// A value that is no object, a missing member and a member of another type all give an empty
// string, so the caller cannot tell them apart.
std::string string_member(const nlohmann::json& value, const char* name) {
    if (!value.is_object())
        return {};
    auto it = value.find(name);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// All local preparation comes before the request, so unreadable paths or a failed cipher end the
// job before the server is contacted.
std::expected<ShareSent, std::string> upload(const std::string& server, const std::string& token,
                                             const std::vector<fs::path>& paths, bool with_code,
                                             const Shared<ShareState>& share, const RepaintHandle& ctx) {
    auto prepared = prepare_share(paths);
    if (!prepared)
        return std::unexpected(prepared.error());
    KeyBytes key;
    // RAND_bytes reports success only with 1; going on after anything else would encrypt with a
    // key that is not random.
    if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1)
        return std::unexpected("rng");
    auto cipher = make_share_cipher(key.bytes);
    if (!cipher)
        return std::unexpected("key");
    std::string meta = share_meta_json(prepared->name, prepared->size);
    // The size must be known before the first byte goes out: the same number is the progress
    // total, the Content-Length header and the length given to the post. The body has to yield
    // exactly that many bytes.
    std::uint64_t length = blob_length(meta.size(), prepared->size);
    // The cipher and the source are moved into the body and must not be used afterwards; the name
    // and size in prepared stay valid.
    auto body = make_upload_body(std::move(*cipher), std::move(prepared->source),
                                 ShareProgress{share, ctx, length}, meta, prepared->size);
    if (!body)
        return std::unexpected(body.error());
    std::string key_part = key_text(key.bytes);
    std::string base = normalize_server_url(server);

    HttpHeaders headers{{"X-Orvi-Token", token},
                        {"Content-Type", "application/octet-stream"},
                        {"Content-Length", std::to_string(length)}};
    // Only in code mode does the server get the key; a link keeps it after '#', on this side.
    if (with_code)
        headers.emplace_back("X-Orvi-Key", key_part);
    HttpAgent agent = make_http_agent();
    // The callback borrows body by reference, which holds because the post hands back its result
    // before body leaves scope.
    auto answer = check_http_response(
        http_post_stream(agent, base + "/api/upload", headers, length,
                         [&](std::span<std::uint8_t> buffer) { return upload_body_read(*body, buffer); }));
    if (!answer)
        return std::unexpected(answer.error());
    auto value = parse_answer(answer->body);
    if (!value)
        return std::unexpected(value.error());
    // The id is required, since no link can be built without it. For a non-object, end() is a
    // placeholder that the next test never compares, as it stops at is_object().
    auto id = value->is_object() ? value->find("id") : value->end();
    if (!value->is_object() || id == value->end() || !id->is_string())
        return std::unexpected(bad_server_data_error());
    // Expiry and code are optional: a missing or wrongly typed one does not fail an upload that
    // has already succeeded.
    double expires = 0;
    if (auto e = value->find("expires"); e != value->end() && e->is_number())
        expires = e->get<double>();
    std::optional<std::string> code;
    if (auto c = value->find("code"); c != value->end() && c->is_string())
        code = c->get<std::string>();
    return ShareSent{share_link(base, id->get<std::string>(), key_part), std::move(code),
                     share_hours_left(expires, unix_now())};
}

// An unsigned decimal with an optional leading '+'.
std::optional<std::uint64_t> parse_content_length(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::string_view t = *text;
    if (t.starts_with('+'))
        t.remove_prefix(1);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars takes no '+' itself, hence the strip above. "+42" gives 42; "+" is empty, "12ab"
    // stops before the end, "-1" does not match an unsigned type, and a number past 64 bits sets
    // ec, so all four are refused.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

std::expected<fs::path, std::string> download(const std::string& input, const std::string& server,
                                              const fs::path& folder, const Shared<ShareState>& share,
                                              const RepaintHandle& ctx) {
    auto parsed = parse_share_input(input);
    if (auto* error = std::get_if<std::string>(&parsed))
        return std::unexpected(*error);
    ShareTarget target = std::get<ShareTarget>(parsed);
    std::string base, id, key_part;
    // A link already carries server, id and key, so the server argument is ignored and no lookup
    // is made. A code must first be exchanged for the id and key.
    if (auto* link = std::get_if<ShareLinkTarget>(&target)) {
        base = link->base, id = link->id, key_part = link->key;
    } else {
        base = normalize_server_url(server);
        HttpAgent agent = make_http_agent();
        auto answer = check_http_response(
            http_get(agent, base + "/api/code/" + std::get<ShareCodeTarget>(target).digits, {}));
        if (!answer)
            return std::unexpected(answer.error());
        auto value = parse_answer(answer->body);
        if (!value)
            return std::unexpected(value.error());
        id = string_member(*value, "id");
        key_part = string_member(*value, "key");
    }
    auto key = decode_key_text(key_part);
    if (!key)
        return std::unexpected("Khoá giải mã không đúng");
    // The key moves into the holder that wipes it on every return path, and the optional's copy is
    // cleared at once because its own destructor would not do so.
    KeyBytes wiped;
    wiped.bytes = *key;
    OPENSSL_cleanse(key->data(), key->size());
    auto cipher = make_share_cipher(wiped.bytes);
    if (!cipher)
        return std::unexpected("key");

    HttpAgent agent = make_http_agent();
    // Declared after the agent it uses, so it is destroyed first.
    HttpBodyStream stream(agent, base + "/api/blob/" + id);
    if (auto started = stream.start(); !started)
        return std::unexpected(fmt::format("Không kết nối được máy chủ: {}", started.error().kind));
    if (stream.status() >= 400) {
        HttpResponse rest = stream.read_rest(http_body_limit);
        // A body that was cut short is passed as empty, so the message is not built from half an
        // answer.
        return std::unexpected(http_error_status_text(stream.status(), rest.body_complete ? rest.body : ""));
    }
    auto total = parse_content_length(stream.content_length());
    if (!total)
        return std::unexpected("Máy chủ không báo kích thước");
    std::uint8_t magic[5];
    if (auto got = stream.read_exact(magic); !got)
        return std::unexpected(got.error());
    // The magic is checked before the reader is built, so a foreign file is refused before any
    // record is handled.
    if (std::memcmp(magic, blob_magic.data(), blob_magic.size()) != 0)
        return std::unexpected("File không đúng định dạng Orvi");
    // The leading 5 matches the magic bytes already taken from the stream; change it together with
    // the array above. The read callback borrows stream, so the reader must not outlive it.
    ShareReader reader{5,
                       *total,
                       [&stream](std::span<std::uint8_t> out) { return stream.read_exact(out); },
                       0,
                       std::move(*cipher),
                       folder,
                       std::nullopt,
                       share,
                       ctx};
    auto saved = receive_share_stream(reader);
    // A failure after record 0 leaves the part file in the slot: dropping it removes the part file
    // and the claimed name.
    reader.part.reset();
    return saved;
}

std::expected<std::string, std::string> check_server(const std::string& server, const std::string& token) {
    std::string base = normalize_server_url(server);
    HttpAgent agent = make_http_agent();
    auto answer = check_http_response(http_get(agent, base + "/api/ping", {{"X-Orvi-Token", token}}));
    if (!answer)
        return std::unexpected(answer.error());
    auto value = parse_answer(answer->body);
    if (!value)
        return std::unexpected(value.error());
    auto auth = value->is_object() ? value->find("auth") : value->end();
    // Only a JSON true passes; 1 or "true" counts as a refused access code.
    if (!value->is_object() || auth == value->end() || !auth->is_boolean() || !auth->get<bool>())
        return std::unexpected("Máy chủ chạy, nhưng mã truy cập không đúng");
    std::uint64_t max_bytes = 0;
    // Only a non-negative integer is taken; a negative or fractional number leaves 0.
    if (auto m = value->find("max_bytes"); m != value->end() && m->is_number_unsigned())
        max_bytes = m->get<std::uint64_t>();
    return fmt::format("Mỗi file tối đa {}", format_size(max_bytes));
}

} // namespace

void share_upload(std::string server, std::string token, std::vector<fs::path> paths, bool with_code,
                  Shared<ShareState> share, RepaintHandle ctx) {
    auto sent = upload(server, token, paths, with_code, share, ctx);
    if (!sent)
        return share_job_failed(share, ctx, sent.error());
    {
        auto state = share.lock();
        // Status and notify change under one lock, so a reader holding it never sees one without
        // the other.
        state->status = std::move(*sent);
        state->notify = true;
    }
    ctx.request_repaint();
}

void share_download(std::string input, std::string server, fs::path folder, Shared<ShareState> share,
                    RepaintHandle ctx) {
    auto saved = download(input, server, folder, share, ctx);
    if (!saved)
        return share_job_failed(share, ctx, saved.error());
    {
        auto state = share.lock();
        // A path without a last component still gets a name to show.
        state->status =
            ShareReceived{saved->has_filename() ? path_to_utf8(saved->filename()) : std::string("file")};
        state->notify = true;
    }
    ctx.request_repaint();
}

void share_check_server(std::string server, std::string token, Shared<ShareState> share, RepaintHandle ctx) {
    auto info = check_server(server, token);
    if (!info)
        return share_job_failed(share, ctx, info.error());
    {
        auto state = share.lock();
        // Unlike the transfers, a successful check does not set notify.
        state->server_info = std::move(*info);
        state->status = ShareIdle{};
        state->connected = true;
    }
    ctx.request_repaint();
}

} // namespace orvi
