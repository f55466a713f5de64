#include "sys/linux/file_uri.h"

#include <glib.h>

#include <memory>
#include <string_view>

namespace orvi::sys::linux_desktop {

namespace {

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GChars = std::unique_ptr<gchar, GFreeDeleter>;

} // namespace

std::optional<std::string> file_uri_from_path(const std::string& path) {
    GChars uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri)
        return std::nullopt;
    return std::string(uri.get());
}

std::string file_uri(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (auto uri = file_uri_from_path(ec ? path.native() : absolute.native()))
        return *uri;
    // Only reached when the current folder cannot be read: the path as it stands, still encoded.
    GChars escaped(g_uri_escape_string(path.c_str(), "/", TRUE));
    return "file://" + std::string(escaped.get());
}

std::optional<std::string> path_from_file_uri(const char* uri) {
    gchar* host = nullptr;
    GChars path(g_filename_from_uri(uri, &host, nullptr));
    // Takes ownership before the first return, so the host string is freed on every way out.
    GChars host_owner(host);
    if (!path)
        return std::nullopt;
    // GLib accepts a URI with a host name, so without this test a remote file would pass as a
    // local path.
    if (host && *host && std::string_view(host) != "localhost")
        return std::nullopt;
    return std::string(path.get());
}

} // namespace orvi::sys::linux_desktop
