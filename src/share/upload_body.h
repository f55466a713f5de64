#pragma once
// The encrypting request body of an upload: it seals the source record by record while the HTTP
// client sends it, so that only a few records are held beside the source and the exact length is
// known before the first byte goes out.

#include "base/repaint.h"
#include "base/shared.h"
#include "share/share_cipher.h"
#include "share/share_source.h"
#include "share/share_state.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvi {

// Reports an upload's progress into the shared state while it is busy.
struct ShareProgress {
    Shared<ShareState> share;
    RepaintHandle ctx;
    std::uint64_t total = 0; // the blob length
};

// While the status is Busy: Busy with the same text, `served` of `total`; then a repaint request.
void share_progress(const ShareProgress& progress, std::uint64_t served);

struct SealAhead;
struct SealAheadStop {
    void operator()(SealAhead* ahead) const;
};

// The data records are read and sealed on a few workers while earlier records are being sent:
// besides the record being sent, at most 2 × share_record_workers() records (about 1 MiB each) are
// read or sealed ahead. That starts at the first data record, when each worker gets its own copy
// of `cipher`; from then on the body stays where it is (it is not moved), the workers read
// `source`, and `remaining` and `frame_counter` count the records queued for them.
struct UploadBody {
    ShareCipher cipher;
    ShareSource source;
    ShareProgress progress;
    std::vector<std::uint8_t> sealed; // sealed bytes not yet handed to the HTTP client
    std::uint64_t remaining = 0;      // plaintext bytes not yet sealed
    std::uint64_t frame_counter = 0;  // the number of the next record to seal
    std::size_t read_pos = 0;         // index in `sealed` of the next byte to hand out
    std::uint64_t served = 0;         // bytes handed out so far
    bool last_sealed = false;
    std::unique_ptr<SealAhead, SealAheadStop> ahead; // last: stopped before the fields it uses go
};

// Seals `plaintext` as record `frame_counter` and makes `sealed` that whole record (length field,
// ciphertext, tag). "encrypt" when sealing fails.
std::expected<void, std::string> seal_chunk(UploadBody& body, std::vector<std::uint8_t> plaintext,
                                            std::span<const std::uint8_t> aad);

// The body before the request starts: the magic and the sealed metadata record (and, for empty
// data, the one empty data record) wait in `sealed`. "encrypt" when sealing fails.
std::expected<UploadBody, std::string> make_upload_body(ShareCipher cipher, ShareSource source,
                                                        ShareProgress progress, std::string_view meta_json,
                                                        std::uint64_t n);

// The HTTP client's read of the body: the number of bytes written into `buffer`, 0 at the end (and
// ever after), or the error of the source or of sealing.
std::expected<std::size_t, std::string> upload_body_read(UploadBody& body, std::span<std::uint8_t> buffer);

} // namespace orvi
