#pragma once
// file:// URIs for paths handed to other desktop programs.

#include <filesystem>
#include <string>

namespace orvi::sys::linux_desktop {

// "file://" and the absolute path with every byte outside the unreserved set (and "/")
// percent-encoded, so spaces, "#", "%" and non-ASCII names survive the trip.
std::string file_uri(const std::filesystem::path& path);

} // namespace orvi::sys::linux_desktop
