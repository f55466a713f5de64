// Large bodies sealed and opened on worker threads: the wire must be the one the single-threaded
// writer produces, the plaintext must come out in stream order, and every failure must surface
// in stream order without a hang.

#include "secure/open_pipeline.h"
#include "secure/seal_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>

#include <chrono>
#include <future>
#include <numeric>
#include <random>
#include <thread>

namespace orvi {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> out(n);
    std::mt19937 rng(seed);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

AeadKey test_key() {
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return *make_aead_key(bytes);
}

// A writer over one end of a socket pair; a thread collects everything that reaches the other end.
struct WireCapture {
    SecureWriter writer;
    std::future<std::vector<std::uint8_t>> wire;

    WireCapture() {
        auto ends = sys::stream_pair_for_testing();
        if (!ends)
            throw std::runtime_error(ends.error());
        writer = make_secure_writer(test_key(), std::move(ends->first));
        wire = std::async(std::launch::async, [far = std::move(ends->second)]() mutable {
            std::vector<std::uint8_t> out;
            std::vector<std::uint8_t> buf(1 << 16);
            while (true) {
                auto n = far.read_some(buf);
                if (!n || *n == 0)
                    return out;
                out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
            }
        });
    }
    // Ends the connection and gives every byte that was sent.
    std::vector<std::uint8_t> take() {
        writer.stream = sys::TcpStream();
        return wire.get();
    }
};

// Raw bytes fed to a reader over a socket pair from a thread, then the end of the stream.
struct WireFeed {
    SecureReader reader;
    std::thread feeder;

    explicit WireFeed(std::vector<std::uint8_t> raw) {
        auto ends = sys::stream_pair_for_testing();
        if (!ends)
            throw std::runtime_error(ends.error());
        reader = make_secure_reader(test_key(), std::move(ends->second));
        (void)reader.stream.set_read_timeout(10s);
        feeder = std::thread(
            [near = std::move(ends->first), raw = std::move(raw)]() mutable { (void)near.write_all(raw); });
    }
    ~WireFeed() {
        // The feeder may be blocked on bytes nobody reads any more.
        reader.stream.shutdown();
        feeder.join();
    }
};

// The sealed wire of `prefix` and `body` written by the single-threaded writer, then flushed.
std::vector<std::uint8_t> plain_wire(const std::vector<std::uint8_t>& prefix,
                                     const std::vector<std::uint8_t>& body,
                                     const std::vector<std::uint8_t>& suffix) {
    WireCapture capture;
    EXPECT_TRUE(secure_write_all(capture.writer, prefix));
    EXPECT_TRUE(secure_write_all(capture.writer, body));
    EXPECT_TRUE(secure_write_all(capture.writer, suffix));
    EXPECT_TRUE(flush_pending(capture.writer));
    return capture.take();
}

TEST(SealPipeline, WireIsByteForByteThatOfTheSingleThreadedWriter) {
    struct Case {
        std::size_t prefix, body;
    };
    // Frame-aligned and not, a body inside one batch and across many, bytes pending or not.
    for (const Case& c : {Case{0, 65536}, Case{0, 4 * 65536}, Case{37, 65536 - 37}, Case{37, 3 * 1048576 + 5},
                          Case{65535, 1048576}, Case{1000, 100}}) {
        auto prefix = pattern(c.prefix, 1);
        auto body = pattern(c.body, 2);
        auto suffix = pattern(300, 3);
        WireCapture capture;
        ASSERT_TRUE(secure_write_all(capture.writer, prefix));
        {
            SealPipeline pipeline(capture.writer);
            // Uneven writes, so that pieces straddle frame and batch boundaries.
            std::size_t at = 0, step = 1;
            while (at < body.size()) {
                std::size_t n = std::min(body.size() - at, step);
                ASSERT_TRUE(pipeline.write_all(std::span(body).subspan(at, n)));
                at += n;
                step = step * 3 + 1;
                if (step > 300000)
                    step = 1;
            }
            ASSERT_TRUE(pipeline.finish());
        }
        std::size_t total = c.prefix + c.body;
        EXPECT_EQ(capture.writer.frame_counter, total / 65536) << c.prefix << "+" << c.body;
        EXPECT_EQ(capture.writer.pending.size(), total % 65536) << c.prefix << "+" << c.body;
        // The stream goes on through the ordinary writer.
        ASSERT_TRUE(secure_write_all(capture.writer, suffix));
        ASSERT_TRUE(flush_pending(capture.writer));
        EXPECT_TRUE(capture.take() == plain_wire(prefix, body, suffix)) << c.prefix << "+" << c.body;
    }
}

// Bytes read straight into the writer's room make the same wire as secure_write_all, also when
// a room is asked for again without a commit, or committed only in part.
TEST(SecureWriteRoom, WireIsByteForByteThatOfWriteAll) {
    auto prefix = pattern(37, 1);
    auto body = pattern(3 * 65536 + 4000, 2);
    auto suffix = pattern(300, 3);
    WireCapture capture;
    ASSERT_TRUE(secure_write_all(capture.writer, prefix));
    std::size_t at = 0, step = 1;
    while (at < body.size()) {
        auto room = secure_write_room(capture.writer);
        ASSERT_TRUE(room);
        ASSERT_FALSE(room->empty());
        if (step % 5 == 0) {
            // A room given up: the next one starts where this one did.
            std::memset(room->data(), 0xee, room->size());
            ++step;
            continue;
        }
        std::size_t n = std::min({body.size() - at, room->size(), step});
        std::memcpy(room->data(), body.data() + at, n);
        ASSERT_TRUE(secure_write_commit(capture.writer, n));
        at += n;
        step = step * 3 + 1;
        if (step > 100000)
            step = 2;
    }
    ASSERT_TRUE(secure_write_all(capture.writer, suffix));
    ASSERT_TRUE(flush_pending(capture.writer));
    EXPECT_TRUE(capture.take() == plain_wire(prefix, body, suffix));
}

TEST(SealPipeline, PeerClosingInTheMiddleFailsTheBodyWithoutHanging) {
    auto ends = sys::stream_pair_for_testing();
    ASSERT_TRUE(ends);
    SecureWriter writer = make_secure_writer(test_key(), std::move(ends->first));
    // The peer takes 3 MiB and goes away.
    std::thread peer([far = std::move(ends->second)]() mutable {
        std::vector<std::uint8_t> buf(1 << 16);
        for (std::size_t got = 0; got < (3u << 20);) {
            auto n = far.read_some(buf);
            if (!n || *n == 0)
                return;
            got += *n;
        }
    });
    auto body = pattern(1 << 20, 4);
    auto done = std::async(std::launch::async, [&] {
        SealPipeline pipeline(writer);
        for (int i = 0; i < 64; ++i)
            if (auto ok = pipeline.write_all(body); !ok)
                return ok.error();
        auto finished = pipeline.finish();
        return finished ? std::string("finished") : finished.error();
    });
    bool ended = done.wait_for(60s) == std::future_status::ready;
    if (!ended)
        writer.stream.shutdown(); // so that a stuck send fails the test instead of hanging it
    EXPECT_TRUE(ended) << "the body did not fail when the peer went away";
    auto error = done.get();
    EXPECT_TRUE(error == "Broken pipe" || error == "Connection reset by peer") << error;
    peer.join();
}

TEST(SealPipeline, DroppedWhileTheSocketIsFullReturns) {
    // The peer reads nothing, so the workers block in their writes; giving up must not wait for it.
    auto ends = sys::stream_pair_for_testing();
    ASSERT_TRUE(ends);
    SecureWriter writer = make_secure_writer(test_key(), std::move(ends->first));
    auto body = pattern(1 << 20, 5); // fits the pipeline's batches, not the socket
    auto done = std::async(std::launch::async, [&] {
        SealPipeline pipeline(writer);
        (void)pipeline.write_all(body);
        // leaves without finish(), as a sender whose file failed to read does
    });
    bool ended = done.wait_for(60s) == std::future_status::ready;
    if (!ended)
        writer.stream.shutdown(); // so that a stuck send fails the test instead of hanging it
    EXPECT_TRUE(ended) << "dropping the pipeline waited for the peer";
}

struct Sink {
    std::vector<std::uint8_t> got;
    std::size_t calls = 0;
    std::size_t fail_at = SIZE_MAX;
    std::thread::id caller = std::this_thread::get_id();
    bool on_caller = false;

    PlaintextSink fn() {
        return [this](std::span<const std::uint8_t> bytes) -> IoResult<void> {
            if (std::this_thread::get_id() == caller)
                on_caller = true;
            if (++calls == fail_at)
                return std::unexpected(std::string("disk full"));
            got.insert(got.end(), bytes.begin(), bytes.end());
            return {};
        };
    }
};

TEST(OpenBulk, ServesTheBodyInOrderAndLeavesTheStreamRightAfterIt) {
    // The body starts inside the frame the reader holds and ends inside a later frame; empty
    // frames on the way are skipped.
    auto before = pattern(5000, 6);
    auto body = pattern(2 * 1048576 + 12345, 7);
    auto after = pattern(70000, 8);
    WireCapture capture;
    ASSERT_TRUE(secure_write_all(capture.writer, before));
    ASSERT_TRUE(secure_write_all(capture.writer, std::span(body).first(100)));
    ASSERT_TRUE(flush_pending(capture.writer));
    ASSERT_TRUE(flush_sealed(capture.writer, 0));
    ASSERT_TRUE(secure_write_all(capture.writer, std::span(body).subspan(100, 700000)));
    ASSERT_TRUE(flush_pending(capture.writer));
    ASSERT_TRUE(flush_sealed(capture.writer, 0));
    ASSERT_TRUE(secure_write_all(capture.writer, std::span(body).subspan(700100)));
    ASSERT_TRUE(secure_write_all(capture.writer, after));
    ASSERT_TRUE(flush_pending(capture.writer));
    std::uint64_t frames = capture.writer.frame_counter;
    WireFeed feed(capture.take());

    std::vector<std::uint8_t> head(4000);
    ASSERT_EQ(secure_read(feed.reader, head).value_or(0), 4000u);
    std::vector<std::uint8_t> rest_of_before(1000);
    ASSERT_EQ(secure_read(feed.reader, rest_of_before).value_or(0), 1000u);
    Sink sink;
    ASSERT_TRUE(open_bulk(feed.reader, body.size(), sink.fn()));
    EXPECT_TRUE(sink.got == body);

    std::vector<std::uint8_t> tail;
    std::vector<std::uint8_t> buf(100000);
    while (true) {
        auto n = secure_read(feed.reader, buf);
        ASSERT_TRUE(n) << n.error();
        if (*n == 0)
            break;
        tail.insert(tail.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
    }
    EXPECT_TRUE(tail == after);
    EXPECT_EQ(feed.reader.frame_counter, frames);
}

// The wire of `body` in full frames, as the sender seals it.
std::vector<std::uint8_t> body_wire(const std::vector<std::uint8_t>& body) {
    WireCapture capture;
    EXPECT_TRUE(secure_write_all(capture.writer, body));
    EXPECT_TRUE(flush_pending(capture.writer));
    return capture.take();
}

constexpr std::size_t wire_frame = 4 + 65536 + 16;

TEST(OpenBulk, FailuresComeInStreamOrderAfterEveryGoodFrame) {
    auto body = pattern(40 * 65536, 9);
    auto wire = body_wire(body);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::size_t good_frames;
        std::string error;
    };
    std::vector<Case> cases = {
        {"bit flipped in frame 13", [](auto& w) { w[13 * wire_frame + 4 + 999] ^= 0x10; }, 13,
         "dữ liệu bị sửa đổi hoặc sai khoá"},
        {"tag of frame 0", [](auto& w) { w[wire_frame - 1] ^= 1; }, 0, "dữ liệu bị sửa đổi hoặc sai khoá"},
        {"frame 21 dropped",
         [](auto& w) { w.erase(w.begin() + 21 * wire_frame, w.begin() + 22 * wire_frame); }, 21,
         "dữ liệu bị sửa đổi hoặc sai khoá"},
        {"length of frame 30 too large", [](auto& w) { w[30 * wire_frame + 1] = 0x02; }, 30,
         "khung dữ liệu không hợp lệ"},
        {"stream ends inside frame 9", [](auto& w) { w.resize(9 * wire_frame + 500); }, 9, "kết nối bị ngắt"},
        {"stream ends inside the length of frame 17", [](auto& w) { w.resize(17 * wire_frame + 2); }, 17,
         "kết nối bị ngắt"},
        // The stream ends after frame 5, but frame 5 itself is damaged: the damage comes first.
        {"damaged last frame before the end",
         [](auto& w) {
             w.resize(6 * wire_frame);
             w[5 * wire_frame + 10] ^= 1;
         },
         5, "dữ liệu bị sửa đổi hoặc sai khoá"},
    };
    for (const Case& c : cases) {
        auto damaged = wire;
        c.damage(damaged);
        WireFeed feed(std::move(damaged));
        Sink sink;
        auto result = open_bulk(feed.reader, body.size(), sink.fn());
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        ASSERT_EQ(sink.got.size(), c.good_frames * 65536) << c.what;
        EXPECT_TRUE(std::equal(sink.got.begin(), sink.got.end(), body.begin())) << c.what;
    }
}

TEST(OpenBulk, SinkErrorStopsTheBodyOnWorkerThreads) {
    auto body = pattern(40 * 65536, 10);
    WireFeed feed(body_wire(body));
    Sink sink;
    sink.fail_at = 7;
    auto result = open_bulk(feed.reader, body.size(), sink.fn());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "disk full");
    EXPECT_EQ(sink.calls, 7u); // nothing after the failing call
    EXPECT_TRUE(std::equal(sink.got.begin(), sink.got.end(), body.begin()));
    EXPECT_FALSE(sink.on_caller);
}

TEST(OrderedStage, TailsRunInSubmissionOrderWhateverOrderJobsFinishIn) {
    std::vector<int> tails;
    std::mutex mutex;
    int concurrent = 0, most = 0;
    {
        OrderedStage<int> stage(
            3,
            [&](int& item, std::size_t) {
                {
                    std::lock_guard lock(mutex);
                    most = std::max(most, ++concurrent);
                }
                // Later items finish first.
                std::this_thread::sleep_for(std::chrono::microseconds((50 - item % 50) * 40));
                std::lock_guard lock(mutex);
                --concurrent;
            },
            [&](int& item) { tails.push_back(item); });
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(stage.submit(i));
        stage.finish();
        EXPECT_FALSE(stage.submit(200));
    }
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(tails, expected);
    EXPECT_GT(most, 1);
}

TEST(OrderedStage, CancelDropsWaitingItemsAndTheDestructorJoins) {
    std::atomic<int> tails{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto stage = std::make_unique<OrderedStage<int>>(
        2,
        [&](int& item, std::size_t) {
            if (item == 0)
                released.wait(); // the first item holds up every tail behind it
        },
        [&](int&) { ++tails; });
    for (int i = 0; i < 10; ++i)
        stage->submit(i);
    std::this_thread::sleep_for(20ms);
    stage->cancel();
    release.set_value();
    auto gone = std::async(std::launch::async, [&] { stage.reset(); });
    ASSERT_EQ(gone.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(tails, 0);
}

} // namespace
} // namespace orvi
