/*
 * Computes a share blob's length from its data's length and back, and builds the metadata record's
 * plaintext. Both length functions rest on the same record layout, so they must change together.
 * The MIME type comes from the file name alone, never from the data.
 */
#include "share/blob_format.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace orvi {

std::uint64_t blob_length(std::uint64_t m, std::uint64_t n) {
    // Empty data still takes one record, so k is at least 1.
    std::uint64_t k = n == 0 ? 1 : (n + blob_chunk_size - 1) / blob_chunk_size;
    // The 25 is the magic (5) plus record 0's length field and tag (4 + 16).
    return m + n + 20 * k + 25;
}

std::uint64_t blob_data_length(std::uint64_t records_length) {
    // Every record but the last is full, so the count of records is the length over a full
    // record's, rounded up; each costs 20 bytes besides its data.
    std::uint64_t k = (records_length + blob_chunk_size + 19) / (blob_chunk_size + 20);
    if (k == 0 || records_length < 20 * k)
        return 0;
    std::uint64_t n = records_length - 20 * k;
    // Computing the length again rejects impossible ones: 1,048,616 gives k = 2 and n = 1,048,576,
    // yet that data fills one record of 1,048,596 bytes.
    return blob_length(0, n) - 25 == records_length ? n : 0;
}

std::string mime_for_name(std::string_view name) {
    std::size_t dot = name.rfind('.');
    std::string_view tail = dot == std::string_view::npos ? name : name.substr(dot + 1);
    std::string ext;
    ext.reserve(tail.size());
    for (char c : tail)
        ext.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},     {"png", "image/png"}, {"gif", "image/gif"},
        {"webp", "image/webp"}, {"pdf", "application/pdf"}, {"mp4", "video/mp4"}, {"mp3", "audio/mpeg"},
        {"txt", "text/plain"},  {"zip", "application/zip"},
    };
    for (const auto& [key, mime] : table)
        if (ext == key)
            return std::string(mime);
    return "application/octet-stream";
}

std::string share_meta_json(std::string_view name, std::uint64_t size) {
    nlohmann::ordered_json meta;
    meta["mime"] = mime_for_name(name);
    meta["name"] = std::string(name);
    meta["size"] = size;
    // The default error handler would throw on invalid UTF-8.
    return meta.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace orvi
