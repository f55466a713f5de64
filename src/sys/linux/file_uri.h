#pragma once
// file:// URIs to and from local paths, for the clipboard's file lists and for paths handed to other
// desktop programs. GLib does the encoding, so spaces, "#", "%" and non-ASCII names survive the trip
// the way file managers expect.

#include <filesystem>
#include <optional>
#include <string>

namespace orvi::sys::linux_desktop {

// An absolute path as a file:// URI, every byte that needs it percent-encoded; none for a relative
// path.
std::optional<std::string> file_uri_from_path(const std::string& path);

// The same for any path: a relative one is made absolute against the current folder first.
std::string file_uri(const std::filesystem::path& path);

// The path of a file:// URI on this machine (no host, or "localhost"); none for another scheme, a
// remote host or a malformed URI. The bytes are the file name's, not necessarily UTF-8.
std::optional<std::string> path_from_file_uri(const char* uri);

} // namespace orvi::sys::linux_desktop
