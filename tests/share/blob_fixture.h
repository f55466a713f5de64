#pragma once
// Blobs made and read in memory through the real writer and reader.

#include "share/blob_format.h"
#include "share/blob_reader.h"
#include "share/share_link.h"
#include "share/upload_body.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace orvi::testing {

inline ShareKey test_key(std::uint8_t seed = 7) {
    ShareKey key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(seed + i * 13);
    return key;
}

inline std::vector<std::uint8_t> pattern_bytes(std::size_t n, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

// The whole blob of `data` under `name`, pulled through upload_body_read in pieces of `piece`.
inline std::vector<std::uint8_t> make_blob(const std::string& name, std::vector<std::uint8_t> data,
                                           const ShareKey& key = test_key(), std::size_t piece = 65536) {
    std::string meta = share_meta_json(name, data.size());
    std::uint64_t n = data.size();
    auto body = make_upload_body(make_share_cipher(key).value(), ShareSource::memory(std::move(data)),
                                 ShareProgress{}, meta, n);
    EXPECT_TRUE(body.has_value());
    std::vector<std::uint8_t> blob, buffer(piece);
    while (true) {
        auto got = upload_body_read(*body, buffer);
        EXPECT_TRUE(got.has_value());
        if (!got || *got == 0)
            break;
        blob.insert(blob.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    return blob;
}

struct ReadOutcome {
    std::expected<std::filesystem::path, std::string> result;
    ShareStatus status;
};

// Reads the blob after its magic into `folder`, as the downloader does, with `total` bytes
// promised (the whole blob by default); a read past the bytes given fails like a broken stream.
inline ReadOutcome read_blob(const std::vector<std::uint8_t>& blob, const std::filesystem::path& folder,
                             const ShareKey& key = test_key(), std::optional<std::uint64_t> total = {}) {
    std::size_t at = 5;
    ShareReader reader;
    reader.total = total.value_or(blob.size());
    reader.read_exact = [&](std::span<std::uint8_t> out) -> std::expected<void, std::string> {
        if (blob.size() - at < out.size())
            return std::unexpected("kết nối bị ngắt");
        std::memcpy(out.data(), blob.data() + at, out.size());
        at += out.size();
        return {};
    };
    reader.cipher = make_share_cipher(key).value();
    reader.folder = folder;
    auto result = receive_share_stream(reader);
    reader.part.reset();
    return {result, reader.share.snapshot().status};
}

// The names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace orvi::testing
