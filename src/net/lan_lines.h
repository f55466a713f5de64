#pragma once
// The JSON lines of the LAN conversation: the sender's Hello and one Entry per file.
//
// Written as compact objects with the keys in a fixed order and one line feed. Read strictly:
// an object (keys in any order, unknown keys skipped, a repeated key refused) or an array of the
// values in key order, white space around it and nothing else; integers non-negative and 64-bit.

#include "secure/secure_stream.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orvi {

// All a receiver reads for one line, line feed included.
inline constexpr std::size_t max_line_bytes = 65536;

struct Hello {
    std::string from;
    std::string kind; // "files" or "text"
    std::string text;
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    std::string label;
};

struct Entry {
    std::string rel;
    std::uint64_t size = 0;
};

std::string hello_line(const Hello &hello);
std::string entry_line(const Entry &entry);

// The error is the reader's message.
std::expected<Hello, std::string> parse_hello(std::string_view line);
std::expected<Entry, std::string> parse_entry(std::string_view line);

IoResult<void> write_hello_line(SecureWriter &writer, const Hello &hello);
IoResult<void> write_entry_line(SecureWriter &writer, const Entry &entry);

} // namespace orvi
