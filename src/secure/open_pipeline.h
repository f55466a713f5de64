#pragma once
// Opening of a large body on helper threads: the calling thread takes whole frames off the
// socket, worker threads open batches of them and hand the plaintext on in stream order, taking
// turns. Only the frames that carry the `size` bytes asked for are read; plaintext of the last
// one beyond them goes back to the reader, so the stream goes on exactly where it would have after
// reading those bytes with secure_read.

#include "secure/secure_stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace orvi {

using PlaintextSink = std::function<IoResult<void>(std::span<const std::uint8_t>)>;

// Hands exactly the next `size` plaintext bytes of the stream to `sink`, in order. The sink runs
// on the helper threads, one call at a time. Stops at the first error in stream order: the
// reader's (the stream ending early is connection_closed_text) or the sink's. After an error
// the reader is left somewhere inside the stream: the connection cannot go on.
IoResult<void> open_bulk(SecureReader &reader, std::uint64_t size, const PlaintextSink &sink,
                         std::size_t workers = 3);

} // namespace orvi
