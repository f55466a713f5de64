/*
 * Builds ZIP archives in memory. For each entry, build_zip compresses the content, takes the
 * checksum of the uncompressed bytes, and writes a local header, the name and the data to the
 * archive. A matching directory record is collected in a second buffer at the same time. After the
 * last entry the directory is appended, followed by the end record that tells readers where it
 * starts. The number helpers write little-endian, as the format requires.
 */
#include "docs/zip_writer.h"

#include <zlib.h>

#include <cassert>
#include <limits>

namespace orvi {

namespace {

// Every entry carries the same header fields: version 2.0, the UTF-8 name flag (bit 11),
// Deflate, and the DOS date 1 January 1980 at midnight.
constexpr std::uint16_t zip_version = 20;
constexpr std::uint16_t utf8_name_flag = 0x0800;
constexpr std::uint16_t method_deflate = 8;
constexpr std::uint16_t dos_time = 0;
// Packed as years since 1980 in the bits from 9 up, month from bit 5, day in the low five: 0, 1
// and 1 give 32 + 1 = 0x21.
constexpr std::uint16_t dos_date = 0x0021;

// Low byte first: 0x0800 is stored as 00 08.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low byte first, so the signature 0x04034b50 appears in the file as 50 4B 03 04, that is "PK" and
// two marker bytes.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_name(std::vector<std::uint8_t>& out, const std::string& name) {
    out.insert(out.end(), name.begin(), name.end());
}

} // namespace

std::uint32_t zip_crc32(std::span<const std::uint8_t> bytes) {
    // With a null buffer zlib returns the starting value, which is also the result for empty
    // input.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes 32-bit lengths: feed large buffers in pieces.
    constexpr std::size_t piece = 1u << 30;
    // Each piece continues from the previous checksum, so the split does not affect the result:
    // 2.5 GiB is fed as 1, 1 and 0.5 GiB.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::size_t n = std::min(piece, bytes.size() - at);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> bytes) {
    // Zeroed allocator pointers make zlib use its default allocation.
    z_stream zs{};
    // windowBits −15: raw Deflate as ZIP stores it, without the zlib wrapper.
    [[maybe_unused]] int rc = deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    assert(rc == Z_OK && "deflateInit2 fails only on bad parameters or no memory");
    // The bound normally leaves room for the whole result in one pass; the loop can still grow the
    // buffer.
    std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 16);
    zs.next_in = const_cast<Bytef*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::size_t written = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // deflate cannot advance without output space, so a full buffer is doubled before the
        // call.
        if (written == out.size())
            out.resize(out.size() * 2);
        constexpr std::size_t max_chunk = std::numeric_limits<uInt>::max();
        std::size_t in_now = std::min(in_left, max_chunk);
        zs.avail_in = static_cast<uInt>(in_now);
        // Set again on each turn because resize may have moved the buffer; next_in is advanced by
        // zlib itself.
        zs.next_out = out.data() + written;
        zs.avail_out = static_cast<uInt>(std::min(out.size() - written, max_chunk));
        std::size_t out_before = zs.avail_out;
        // Z_FINISH is used once the remaining input fits in one call. From then on in_now equals
        // in_left on each turn, so the flag stays the same until the stream ends, as zlib
        // requires.
        status = deflate(&zs, in_now == in_left ? Z_FINISH : Z_NO_FLUSH);
        assert((status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) &&
               "deflate cannot fail on a well-formed stream");
        // What was consumed and produced is the drop in the two avail counters.
        in_left -= in_now - zs.avail_in;
        written += out_before - zs.avail_out;
    }
    deflateEnd(&zs);
    // Cuts off the unused space, since the size becomes the entry's packed size.
    out.resize(written);
    return out;
}

std::vector<std::uint8_t> build_zip(std::span<const ZipEntry> entries) {
    std::vector<std::uint8_t> archive;
    std::vector<std::uint8_t> directory;
    for (const ZipEntry& entry : entries) {
        std::vector<std::uint8_t> data = raw_deflate(entry.bytes);
        std::uint32_t crc = zip_crc32(entry.bytes);
        // Taken before the local header is written, as the directory must point at its first byte.
        // A header is 30 bytes plus the name: after a first entry with a 19-byte name and 200
        // packed bytes, the second starts at 249.
        auto offset = static_cast<std::uint32_t>(archive.size());
        auto name_len = static_cast<std::uint16_t>(entry.name.size());
        auto packed = static_cast<std::uint32_t>(data.size());
        auto plain = static_cast<std::uint32_t>(entry.bytes.size());

        put32(archive, 0x04034b50);
        put16(archive, zip_version);
        put16(archive, utf8_name_flag);
        put16(archive, method_deflate);
        put16(archive, dos_time);
        put16(archive, dos_date);
        // The data is compressed beforehand, so checksum and sizes can stand in the header and no
        // data descriptor has to follow.
        put32(archive, crc);
        put32(archive, packed);
        put32(archive, plain);
        put16(archive, name_len);
        put16(archive, 0); // extra field
        put_name(archive, entry.name);
        archive.insert(archive.end(), data.begin(), data.end());

        put32(directory, 0x02014b50);
        put16(directory, zip_version); // made by
        put16(directory, zip_version); // needed
        put16(directory, utf8_name_flag);
        put16(directory, method_deflate);
        put16(directory, dos_time);
        put16(directory, dos_date);
        // These values repeat the local header's and have to agree with it.
        put32(directory, crc);
        put32(directory, packed);
        put32(directory, plain);
        put16(directory, name_len);
        put16(directory, 0); // extra field
        put16(directory, 0); // comment
        put16(directory, 0); // disk number start
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        put_name(directory, entry.name);
    }
    // Read before the directory is appended; afterwards the archive's size would no longer be its
    // start.
    auto directory_offset = static_cast<std::uint32_t>(archive.size());
    auto directory_size = static_cast<std::uint32_t>(directory.size());
    auto count = static_cast<std::uint16_t>(entries.size());
    archive.insert(archive.end(), directory.begin(), directory.end());
    put32(archive, 0x06054b50);
    put16(archive, 0); // this disk
    put16(archive, 0); // disk of the central directory
    // The format wants the entries on this disk and the total; with a single disk they are equal.
    put16(archive, count);
    put16(archive, count);
    put32(archive, directory_size);
    put32(archive, directory_offset);
    put16(archive, 0); // comment
    return archive;
}

} // namespace orvi
