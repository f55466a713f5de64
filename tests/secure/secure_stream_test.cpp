/*
 * Drives sealed traffic from writer a to reader b and checks framing, tamper detection and how a
 * stream ends. Ordinary tests write, flush and read through the secure calls. The tampering tests
 * let a seal a frame, take it off b's socket with capture_frame, change, repeat or drop it, and
 * send it on with inject. Both ends count frames, and the count is part of the sealing, so a
 * failed or out-of-step channel is replaced by calling SetUp again.
 */
#include "secure/secure_stream.h"

#include "secure/channel_pair.h"

#include <gtest/gtest.h>

#include <future>
#include <numeric>
#include <random>

namespace orvi {
namespace {

using testing::bytes_of;

// A fixed seed gives the same bytes on every run, so a failure can be repeated; the cast keeps the
// low byte of each random number.
std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed = 1) {
    std::vector<std::uint8_t> out(n);
    std::mt19937 rng(seed);
    for (auto &b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

struct SealedStream : ::testing::Test {
    SecureChannel a, b; // a writes, b reads

    void SetUp() override {
        auto [first, second] = testing::channel_pair();
        a = std::move(first);
        b = std::move(second);
        // Turns a frame that does not arrive into a read error after five seconds instead of a
        // hung test.
        ASSERT_TRUE(b.reader.stream.set_read_timeout(std::chrono::seconds(5)));
    }

    // Everything b can read until the stream ends or `n` bytes arrived.
    std::vector<std::uint8_t> read_n(std::size_t n) {
        std::vector<std::uint8_t> out;
        // Larger than the 65536 bytes of a full frame, so a whole frame fits in one read.
        std::vector<std::uint8_t> buf(70000);
        while (out.size() < n) {
            auto got = secure_read(b.reader, buf);
            // An error and an end of stream both stop the loop, so callers notice either one only
            // as missing bytes.
            if (!got || *got == 0)
                break;
            out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*got));
        }
        return out;
    }

    // Takes the next sealed frame off the wire before b's reader sees it.
    std::vector<std::uint8_t> capture_frame() {
        std::uint8_t header[4];
        // EXPECT is used because ASSERT cannot return from a function with a result. Reading the
        // raw stream leaves b's frame counter where it was.
        EXPECT_TRUE(b.reader.stream.read_exact(header));
        std::uint32_t length = (header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        std::vector<std::uint8_t> frame(header, header + 4);
        frame.resize(4 + length);
        EXPECT_TRUE(b.reader.stream.read_exact(std::span(frame).subspan(4)));
        return frame;
    }

    // Goes around the sealing, so the bytes travel exactly as given and a's frame counter does not
    // move.
    void inject(std::span<const std::uint8_t> raw) { ASSERT_TRUE(a.writer.stream.write_all(raw)); }

    // A small destination goes through the reader's own buffer; one that holds a whole frame
    // has the frame opened in place.
    std::string read_error(std::size_t dest_size = 100) {
        std::vector<std::uint8_t> buf(dest_size);
        auto got = secure_read(b.reader, buf);
        return got ? "read " + std::to_string(*got) : got.error();
    }
};

TEST_F(SealedStream, WritesGatherIntoFullFramesUntilFlushed) {
    struct Case {
        std::size_t write;
        std::uint64_t frames_sent;
        std::size_t pending;
    };
    // A frame leaves as soon as 65536 bytes are gathered: 150000 bytes make two frames (131072)
    // and leave 18928 pending. One byte less than a frame sends nothing.
    for (const Case &c : {Case{65535, 0, 65535}, Case{65536, 1, 0}, Case{150000, 2, 18928}, Case{0, 0, 0}}) {
        SetUp();
        auto data = pattern(c.write, static_cast<unsigned>(c.write));
        ASSERT_TRUE(secure_write_all(a.writer, data));
        EXPECT_EQ(a.writer.frame_counter, c.frames_sent) << c.write;
        EXPECT_EQ(a.writer.pending.size(), c.pending) << c.write;
        ASSERT_TRUE(flush_pending(a.writer));
        EXPECT_EQ(read_n(data.size()), data) << c.write;
    }
}

TEST_F(SealedStream, SmallWritesAfterPendingBytesKeepTheirOrder) {
    std::vector<std::uint8_t> all;
    // The sizes make frames straddle the writes: 3 bytes wait, then 65533 of the next 70000
    // complete the first frame and 4467 stay pending. In total 335540 bytes fill five frames and
    // leave 7860 for the final flush.
    for (std::size_t n : {3u, 70000u, 65536u, 1u, 200000u}) {
        auto piece = pattern(n, static_cast<unsigned>(n));
        all.insert(all.end(), piece.begin(), piece.end());
    }
    // More than a socket buffer holds: read while writing.
    auto received = std::async(std::launch::async, [&] { return read_n(all.size()); });
    std::size_t at = 0;
    for (std::size_t n : {3u, 70000u, 65536u, 1u, 200000u}) {
        ASSERT_TRUE(secure_write_all(a.writer, std::span(all).subspan(at, n)));
        at += n;
    }
    ASSERT_TRUE(flush_pending(a.writer));
    EXPECT_EQ(received.get(), all);
}

TEST_F(SealedStream, ReadNeverServesTwoFrames) {
    ASSERT_TRUE(secure_write_all(a.writer, std::string("abc")));
    ASSERT_TRUE(flush_pending(a.writer));
    ASSERT_TRUE(secure_write_all(a.writer, std::string("defg")));
    ASSERT_TRUE(flush_pending(a.writer));
    std::uint8_t buf[100];
    EXPECT_EQ(secure_read(b.reader, buf).value_or(0), 3u);
    // Two of the four bytes fit here. The rest of the opened frame is kept, and the next read
    // returns those two without needing another frame.
    EXPECT_EQ(secure_read(b.reader, std::span(buf, 2)).value_or(0), 2u);
    EXPECT_EQ(secure_read(b.reader, buf).value_or(0), 2u);
}

TEST_F(SealedStream, EmptyFrameIsSkipped) {
    for (std::size_t dest_size : {100, 70000}) {
        // Sixteen is the authentication tag alone, with no plaintext. A skipped frame still uses
        // up a number on both ends, or the text after it would not open.
        ASSERT_TRUE(flush_sealed(a.writer, 0)); // L = 16
        ASSERT_TRUE(flush_sealed(a.writer, 0));
        ASSERT_TRUE(secure_write_all(a.writer, std::string("sau")));
        ASSERT_TRUE(flush_pending(a.writer));
        EXPECT_EQ(read_error(dest_size), "read 3");
    }
}

TEST_F(SealedStream, LengthOutsideTheLimitsIsInvalid) {
    // A valid length runs from 16, the bare tag, to 65552, a full frame plus its tag. The values
    // 15 and 65553 sit just outside.
    for (std::uint32_t length : {0u, 15u, 65553u, 0xFFFFFFFFu}) {
        SetUp();
        std::vector<std::uint8_t> raw = {std::uint8_t(length >> 24), std::uint8_t(length >> 16),
                                         std::uint8_t(length >> 8), std::uint8_t(length)};
        // The filler bytes ensure that the length itself is refused, not a shortage of data after
        // it.
        raw.resize(4 + 20, 0x55);
        inject(raw);
        EXPECT_EQ(read_error(), "khung dữ liệu không hợp lệ") << length;
    }
}

TEST_F(SealedStream, FlippedBitAnywhereAfterTheLengthIsDetected) {
    ASSERT_TRUE(secure_write_all(a.writer, std::string("nội dung quan trọng")));
    ASSERT_TRUE(flush_pending(a.writer));
    auto frame = capture_frame();
    // The captured frame only supplies the size, which is the same for each fresh one. The length
    // bytes are left alone because changing them would alter how much the reader waits for.
    for (std::size_t i = 4; i < frame.size(); ++i) {
        SetUp();
        ASSERT_TRUE(secure_write_all(a.writer, std::string("nội dung quan trọng")));
        ASSERT_TRUE(flush_pending(a.writer));
        auto fresh = capture_frame();
        fresh[i] ^= 0x10;
        inject(fresh);
        // Alternating sizes send odd positions through the reader's own buffer and even ones
        // through opening in place.
        std::size_t dest_size = i % 2 ? 100 : 70000;
        ASSERT_EQ(read_error(dest_size), "dữ liệu bị sửa đổi hoặc sai khoá") << "byte " << i;
        // Nothing of the failed frame is kept for a later read.
        EXPECT_TRUE(b.reader.plaintext.empty());
    }
}

TEST_F(SealedStream, ReplayedOrDroppedFrameIsDetected) {
    for (std::string text : {"một", "hai"}) {
        ASSERT_TRUE(secure_write_all(a.writer, text));
        ASSERT_TRUE(flush_pending(a.writer));
    }
    auto first = capture_frame();
    auto second = capture_frame();

    inject(first);
    const std::string mot = "một";
    // Asking for exactly this many bytes makes read_n stop without waiting for another frame. b
    // now expects frame 1, so the repeated frame 0 cannot open.
    EXPECT_EQ(read_n(mot.size()), std::vector<std::uint8_t>(mot.begin(), mot.end()));
    inject(first); // replayed
    EXPECT_EQ(read_error(), "dữ liệu bị sửa đổi hoặc sai khoá");

    SetUp();
    for (std::string text : {"một", "hai"}) {
        ASSERT_TRUE(secure_write_all(a.writer, text));
        ASSERT_TRUE(flush_pending(a.writer));
    }
    capture_frame();
    second = capture_frame();
    // This frame was sealed as number 1 while b still expects 0.
    inject(second); // the first was dropped
    EXPECT_EQ(read_error(70000), "dữ liệu bị sửa đổi hoặc sai khoá");
}

TEST_F(SealedStream, CloseAfterAFrameOrInsideTheLengthIsTheEnd) {
    ASSERT_TRUE(secure_write_all(a.writer, std::string("xong")));
    ASSERT_TRUE(flush_pending(a.writer));
    // Replacing the whole channel drops both its reader and its writer, which closes a's end of
    // the connection.
    a = SecureChannel{};
    EXPECT_EQ(read_n(100).size(), 4u);
    EXPECT_EQ(read_error(), "read 0");

    SetUp();
    // Half of the four length bytes: no frame has begun as far as the reader is concerned, so this
    // counts as a plain end.
    std::uint8_t two[2] = {0, 0};
    inject(two);
    a = SecureChannel{};
    EXPECT_EQ(read_error(), "read 0");
}

TEST_F(SealedStream, CloseInsideAFrameIsAnError) {
    ASSERT_TRUE(secure_write_all(a.writer, std::string("bị cắt giữa chừng")));
    ASSERT_TRUE(flush_pending(a.writer));
    auto frame = capture_frame();
    // The length still announces the full frame, so the reader is left five bytes short when the
    // stream closes.
    frame.resize(frame.size() - 5);
    inject(frame);
    a = SecureChannel{};
    EXPECT_EQ(read_error(), sys::connection_closed_text);
}

TEST_F(SealedStream, SilentWriterTimesOutTheRead) {
    ASSERT_TRUE(b.reader.stream.set_read_timeout(std::chrono::milliseconds(150)));
    std::string error = read_error();
    EXPECT_NE(error, "read 0");
    // read_error starts a successful result with "read", so this rejects any byte count.
    EXPECT_EQ(error.rfind("read", 0), std::string::npos) << error;
}

} // namespace
} // namespace orvi
