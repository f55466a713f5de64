// Feeds a downloaded blob (after its magic) to the share reader, which saves into a private
// folder emptied after every input.
//
// The input is a script of chunks: one op byte, a 16-bit big-endian length, then that many bytes.
// Op 0 seals the bytes as the next record with the additional data the reader expects of a record
// that is not the last ("meta" for record 0), op 1 as the last record (0x01), op 2 appends them
// raw, any other op seals them as op 0 and flips one bit. Sealing lets the fuzzer reach the
// metadata parser and the file name rule instead of stopping at the first tag. The first byte of
// the input, when odd, makes the promised length one byte longer than the bytes given.

#include "share/blob_format.h"
#include "share/blob_reader.h"
#include "share/share_name.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace orvi;
namespace fs = std::filesystem;

namespace {

fs::path folder;
const std::uint8_t key[32] = {9, 8, 7};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24)), out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8)), out.push_back(std::uint8_t(v));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = fs::temp_directory_path() / ("orvi-fuzz-share-" + std::to_string(::getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4'000'000)
        return 0;
    auto sealer = make_share_cipher(key);
    if (!sealer)
        return 0;
    std::vector<std::uint8_t> blob;
    std::uint64_t counter = 0;
    std::size_t at = 1;
    while (at + 3 <= size) {
        std::uint8_t op = data[at];
        std::size_t len =
            std::min<std::size_t>((std::size_t(data[at + 1]) << 8) | data[at + 2], size - at - 3);
        at += 3;
        std::vector<std::uint8_t> bytes(data + at, data + at + len);
        at += len;
        if (op == 2) {
            blob.insert(blob.end(), bytes.begin(), bytes.end());
            continue;
        }
        std::uint8_t one[] = {op == 1 ? aad_last : aad_more};
        std::span<const std::uint8_t> aad =
            counter == 0 ? std::span<const std::uint8_t>(meta_aad) : std::span(one);
        std::size_t n = bytes.size();
        bytes.resize(n + share_tag_size);
        sealer->seal(counter++, aad, std::span(bytes.data(), n), bytes.data() + n);
        if (op > 2)
            bytes[(op * 31u) % bytes.size()] ^= std::uint8_t(1u << (op % 8));
        put_u32(blob, static_cast<std::uint32_t>(bytes.size()));
        blob.insert(blob.end(), bytes.begin(), bytes.end());
    }

    std::size_t pos = 0;
    ShareReader reader;
    reader.total = 5 + blob.size() + (size > 0 && (data[0] & 1));
    reader.read_exact = [&](std::span<std::uint8_t> out) -> std::expected<void, std::string> {
        if (blob.size() - pos < out.size())
            return std::unexpected("end of stream");
        std::memcpy(out.data(), blob.data() + pos, out.size());
        pos += out.size();
        return {};
    };
    auto cipher = make_share_cipher(key);
    if (!cipher)
        return 0;
    reader.cipher = std::move(*cipher);
    reader.folder = folder;
    auto saved = receive_share_stream(reader);
    reader.part.reset();
    if (saved && saved->parent_path() != folder)
        std::abort(); // a saved file outside the folder
    std::error_code ec;
    std::size_t left = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        ++left;
        if (!saved || entry.path() != *saved)
            std::abort(); // a part file or a claimed name left behind
    }
    if (saved && left != 1)
        std::abort();
    fs::remove_all(folder, ec);
    return 0;
}
