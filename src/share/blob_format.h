#pragma once
// The share blob: the magic "ORVS1", then sealed records, each a 32-bit big-endian length
// (plaintext + 16), the ciphertext and the tag. Record 0 holds the metadata JSON (additional data
// "meta"); records 1 … k hold the data in pieces of 1 MiB, the last one sealed with the additional
// data 0x01 and every other with 0x00, so that a blob cut at a record boundary or extended after
// its last record fails to open.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvi {

inline constexpr std::array<std::uint8_t, 5> blob_magic{'O', 'R', 'V', 'S', '1'};
inline constexpr std::uint64_t blob_chunk_size = 1'048'576;
// The largest length field a reader accepts: a record of up to 1,114,112 plaintext bytes.
inline constexpr std::uint32_t max_record_length = 1'114'128;
inline constexpr std::array<std::uint8_t, 4> meta_aad{'m', 'e', 't', 'a'};
inline constexpr std::uint8_t aad_more = 0x00;
inline constexpr std::uint8_t aad_last = 0x01;

// The whole blob's length for m bytes of metadata JSON and n bytes of data.
std::uint64_t blob_length(std::uint64_t m, std::uint64_t n);

// The data's length in a blob whose data records take `records_length` bytes (length fields
// included): the n for which they would be that long, or 0 when no n fits.
std::uint64_t blob_data_length(std::uint64_t records_length);

// The MIME type by the text after the name's last '.', ASCII case ignored.
std::string mime_for_name(std::string_view name);

// The metadata record's plaintext: {"mime":…,"name":…,"size":n}, compact, keys in this order,
// non-ASCII written as UTF-8 (invalid UTF-8 in the name replaced).
std::string share_meta_json(std::string_view name, std::uint64_t size);

} // namespace orvi
