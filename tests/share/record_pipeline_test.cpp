/*
 * Runs a RecordPipeline with real threads and checks what its two ends may rely on: records come
 * out in the order they were submitted, although several workers finish them at uneven times.
 * Records enter through submit, are changed in place by the worker callback, and leave through
 * next or next_ready. Two tests submit from one thread and consume on another, one does both on a
 * single thread, and the last submits nothing. The checks also cover reuse of byte buffers,
 * failures carried inside a record, and stop releasing whichever side is waiting.
 */
#include "share/record_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvi {
namespace {

// A short, uneven delay per record, so that later records are often done before earlier ones.
void uneven_delay(std::uint64_t counter) {
    // Records 1, 2 and 3 sleep at least 119, 238 and 57 microseconds, so record 3 can be done well
    // before record 2.
    std::this_thread::sleep_for(std::chrono::microseconds((counter * 7919) % 300));
}

TEST(RecordPipeline, HandsRecordsOnInOrderWithBoundedBuffers) {
    constexpr std::uint64_t records = 600;
    constexpr std::size_t workers = 4, capacity = 8;
    std::atomic<int> working{0}, most_working{0};
    RecordPipeline pipeline(workers, capacity, [&](PipelineRecord& record, std::size_t worker) {
        EXPECT_LT(worker, workers);
        int now = ++working;
        // Raises the maximum without a lock. A failed exchange reloads seen, so if now is 3 and
        // another worker has just stored 4, the loop ends and leaves the 4 alone.
        for (int seen = most_working; now > seen && !most_working.compare_exchange_weak(seen, now);)
            ;
        uneven_delay(record.counter);
        // The sum wraps at 256: the bytes start as 1, so record 255 ends up as all zeros. The
        // consumer computes the same value from the counter.
        for (auto& b : record.bytes)
            b = static_cast<std::uint8_t>(b + record.counter);
        --working;
    });
    std::atomic<std::size_t> fresh_buffers{0};
    std::thread producer([&] {
        for (std::uint64_t i = 0; i < records; ++i) {
            // The capacity has to be looked at before assign, which allocates and would make a
            // fresh buffer look like a reused one.
            std::vector<std::uint8_t> buffer = pipeline.spare_buffer();
            if (buffer.capacity() == 0)
                ++fresh_buffers;
            buffer.assign(64, 1);
            ASSERT_TRUE(
                pipeline.submit(PipelineRecord{std::move(buffer), i, i + 1 == records, i, 0, std::nullopt}));
        }
    });
    for (std::uint64_t i = 0; i < records; ++i) {
        auto record = pipeline.next();
        ASSERT_TRUE(record.has_value());
        ASSERT_EQ(record->counter, i);
        EXPECT_EQ(record->last, i + 1 == records);
        EXPECT_EQ(record->bytes, std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(1 + i)));
        EXPECT_FALSE(record->failure.has_value());
        // Comes after the checks on bytes, since the move empties the record. These buffers are
        // what spare_buffer can hand out again.
        pipeline.give_back(std::move(record->bytes));
    }
    producer.join();
    EXPECT_GT(most_working.load(), 1) << "the records were worked on side by side";
    // The ring's records, the one the producer fills and the one the consumer holds.
    EXPECT_LE(fresh_buffers.load(), capacity + 2);
}

TEST(RecordPipeline, FailuresPassOnInTheirPlace) {
    RecordPipeline pipeline(3, 6, [](PipelineRecord& record, std::size_t) {
        uneven_delay(record.counter);
        if (record.counter == 37)
            record.failure = "work failed";
    });
    std::atomic<bool> refused{false};
    std::thread producer([&] {
        // Has no upper bound: only a refused submit ends this thread.
        for (std::uint64_t i = 0;; ++i) {
            PipelineRecord record{{}, i, false, 0, 0, std::nullopt};
            if (i == 20)
                record.failure = "never worked on"; // given by the producer: passed on as it is
            if (!pipeline.submit(std::move(record))) {
                refused = true;
                return;
            }
        }
    });
    // Record 20 arrives with its failure, yet 21 to 36 still follow without one, so a failed
    // record does not end the stream.
    for (std::uint64_t i = 0; i < 37; ++i) {
        auto record = pipeline.next();
        ASSERT_TRUE(record.has_value());
        ASSERT_EQ(record->counter, i);
        EXPECT_EQ(record->failure, i == 20 ? std::optional<std::string>("never worked on") : std::nullopt);
    }
    auto failed = pipeline.next();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->counter, 37u);
    EXPECT_EQ(failed->failure, "work failed");
    // The consumer gives up: the producer, waiting for room, is refused; nothing hangs.
    pipeline.stop();
    // Can return only once submit has given false, so refused is settled before it is read.
    producer.join();
    EXPECT_TRUE(refused.load());
    EXPECT_FALSE(pipeline.next().has_value());
}

TEST(RecordPipeline, OneThreadKeepsTheRingFullAndTakesWhatIsReady) {
    constexpr std::uint64_t records = 300;
    RecordPipeline pipeline(3, 6, [](PipelineRecord& record, std::size_t) { uneven_delay(record.counter); });
    std::uint64_t queued = 0, taken = 0, ready = 0;
    auto take = [&](std::optional<PipelineRecord> record) {
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->counter, taken);
        EXPECT_EQ(record->data_offset, taken * 10);
        ++taken;
    };
    while (taken < records) {
        // This thread is also the only consumer, so a submit to a full ring would wait for room
        // that nobody makes.
        while (queued < records && pipeline.pending() < pipeline.capacity()) {
            ASSERT_TRUE(pipeline.submit(PipelineRecord{{}, queued, queued + 1 == records, 0, queued * 10, std::nullopt}));
            ++queued;
        }
        EXPECT_LE(pipeline.pending(), pipeline.capacity());
        // Whatever is ready comes without waiting, in order; then the oldest is waited for.
        while (auto done = pipeline.next_ready()) {
            ++ready;
            take(std::move(done));
        }
        // The loop above may have emptied the pipeline. Calling next with nothing queued would
        // then wait forever.
        if (taken < queued)
            take(pipeline.next());
    }
    EXPECT_EQ(pipeline.pending(), 0u);
    EXPECT_FALSE(pipeline.next_ready().has_value());
    EXPECT_GT(ready, 0u) << "records done while the thread waited for an earlier one came at once";
}

TEST(RecordPipeline, StopWakesAWaitingConsumer) {
    RecordPipeline pipeline(2, 4, [](PipelineRecord&, std::size_t) {});
    // Starts with a value, so the empty result at the end must have come from next.
    std::optional<PipelineRecord> got = PipelineRecord{};
    std::thread consumer([&] { got = pipeline.next(); });
    // Gives the consumer time to be waiting inside next before stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pipeline.stop();
    consumer.join();
    EXPECT_FALSE(got.has_value());
}

} // namespace
} // namespace orvi
