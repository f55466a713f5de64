// The clipboard's file lists as another program offers them: text/uri-list, GNOME's copied
// files, and the file URIs inside them.

#include "sys/linux/clipboard_file_list.h"
#include "sys/linux/file_uri.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace orvi::sys;

namespace {

// Every path read from a list is absolute, free of NUL bytes and of "." and ".." components.
void check_paths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
            std::abort();
        for (std::size_t start = 1; start <= path.size();) {
            std::size_t end = std::min(path.find('/', start), path.size());
            std::string_view part = std::string_view(path).substr(start, end - start);
            if (part == "." || part == "..")
                std::abort();
            start = end + 1;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    check_paths(paths_from_uri_list(text));
    check_paths(paths_from_gnome_copied_files(text));
    std::string uri = text.substr(0, text.find('\0'));
    if (auto path = linux_desktop::path_from_file_uri(uri.c_str())) {
        // A path read from a URI writes back as a URI that reads the same path.
        auto again = linux_desktop::file_uri_from_path(*path);
        if (!again || linux_desktop::path_from_file_uri(again->c_str()) != path)
            std::abort();
    }
    return 0;
}
