#pragma once
// Names as long as a folder entry can be.

#include "base/file_name_rules.h"
#include "sys/file_names.h"

#include <string>
#include <string_view>

namespace orvi::lan_testing {

// A name of exactly sys::max_name_length by the given rules, ending in ext: Vietnamese letters
// (several bytes, one UTF-16 unit each) filled up with 'a', or 'a' alone.
inline std::string longest_name(std::string_view ext, NameRules rules, bool vietnamese) {
    std::string name;
    while (vietnamese && name_length(name + "ả" + std::string(ext), rules) <= sys::max_name_length)
        name += "ả";
    while (name_length(name + std::string(ext), rules) < sys::max_name_length)
        name += "a";
    return name + std::string(ext);
}

// The longest name this system's folders take, in Vietnamese on Linux, whose limit is in bytes;
// in ASCII on Windows, where the limit is in UTF-16 units, because under Wine the names are stored
// in a Linux file system, which counts their UTF-8 bytes.
inline std::string longest_native_name(std::string_view ext) {
    NameRules rules = sys::native_name_rules();
    return longest_name(ext, rules, rules == NameRules::Posix);
}

} // namespace orvi::lan_testing
