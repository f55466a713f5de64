#include "sys/linux/clipboard_file_list.h"

#include <glib.h>

#include <memory>

namespace orvi::sys {

namespace {

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFreeDeleter>;

// A file URI on this machine as a UTF-8 path; none for another scheme, a remote host, or a
// name that is not UTF-8 (the history holds text).
std::optional<std::string> local_path(const char* uri) {
    gchar* host = nullptr;
    GString_ path(g_filename_from_uri(uri, &host, nullptr));
    GString_ host_owner(host);
    if (!path)
        return std::nullopt;
    if (host && *host && std::string_view(host) != "localhost")
        return std::nullopt;
    if (!g_utf8_validate(path.get(), -1, nullptr))
        return std::nullopt;
    return std::string(path.get());
}

} // namespace

std::vector<std::string> paths_from_uri_list(std::string_view text) {
    std::string copy(text);
    std::vector<std::string> paths;
    gchar** uris = g_uri_list_extract_uris(copy.c_str());
    for (gchar** uri = uris; uri && *uri; ++uri) {
        if (auto path = local_path(*uri))
            paths.push_back(std::move(*path));
    }
    g_strfreev(uris);
    return paths;
}

std::vector<std::string> paths_from_gnome_copied_files(std::string_view text) {
    std::vector<std::string> paths;
    bool first = true;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string line(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool verb = first && (line == "copy" || line == "cut");
        first = false;
        if (verb || line.empty())
            continue;
        if (auto path = local_path(line.c_str()))
            paths.push_back(std::move(*path));
    }
    return paths;
}

std::optional<std::string> file_uri_from_path(const std::string& path) {
    GString_ uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri)
        return std::nullopt;
    return std::string(uri.get());
}

} // namespace orvi::sys
