#include "sys/linux/clipboard_file_list.h"

#include "sys/file_names.h"
#include "sys/linux/file_uri.h"

#include <glib.h>

namespace orvi::sys {

namespace {

// A file URI on this machine as a UTF-8 path; none for another scheme, a remote host, a name
// that is not UTF-8 (the history holds text), or a path that is not absolute or holds "." or
// ".." (another program's list is taken only for what it shows).
std::optional<std::string> local_path(const char* uri) {
    auto path = linux_desktop::path_from_file_uri(uri);
    if (!path || !g_utf8_validate(path->c_str(), static_cast<gssize>(path->size()), nullptr) ||
        !is_plain_absolute_path(*path, native_name_rules()))
        return std::nullopt;
    return path;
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

} // namespace orvi::sys
