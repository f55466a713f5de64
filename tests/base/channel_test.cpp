/*
 * Exercises a queue between threads with copyable senders and one receiver. The cases follow a
 * value from send to receive and tell apart the ways a receive can end: a value, nothing yet, a
 * timeout, or closed. Closing depends on lifetimes, so the tests move handles into inner scopes to
 * choose exactly when the last sender or the receiver disappears.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace orvi {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderAndReportsEmptyWhileSendersLive) {
    auto [tx, rx] = make_channel<int>();
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));
    EXPECT_EQ(*rx.try_recv().value, 1);
    EXPECT_EQ(*rx.try_recv().value, 2);
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
    // The sender is still in scope, so running out of time reports Timeout and not Closed.
    EXPECT_EQ(rx.recv_for(20ms).status, RecvStatus::Timeout);
}

TEST(Channel, ClosedOnlyAfterLastSenderGoneAndQueueDrained) {
    auto channel = make_channel<std::string>();
    auto rx = std::move(channel.receiver);
    {
        // Moved, not copied: a sender left behind in channel would keep the queue open after this
        // block.
        auto tx = std::move(channel.sender);
        Sender<std::string> copy = tx;
        tx.send("a");
        copy.send("b");
        { auto dropped = std::move(tx); }
        // One sender remains: not closed yet.
        EXPECT_EQ(*rx.try_recv().value, "a");
        EXPECT_EQ(*rx.try_recv().value, "b");
        EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
        copy.send("c");
    }
    // Values sent before the last sender left are still delivered, then Closed.
    EXPECT_EQ(*rx.try_recv().value, "c");
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
    EXPECT_EQ(rx.recv_for(1s).status, RecvStatus::Closed);
    // This call has no time limit, so it returns only because a closed channel ends the wait.
    EXPECT_EQ(rx.recv().status, RecvStatus::Closed);
}

TEST(Channel, SendFailsOnceReceiverIsDropped) {
    auto channel = make_channel<int>();
    auto tx = channel.sender;
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.receiver_alive());
    { auto rx = std::move(channel.receiver); }
    EXPECT_FALSE(tx.receiver_alive());
    EXPECT_FALSE(tx.send(2));
    // A default-made sender belongs to no channel, so it reports failure like one whose receiver
    // is gone.
    EXPECT_FALSE(Sender<int>().send(3));
    EXPECT_FALSE(Sender<int>().receiver_alive());
}

TEST(Channel, RecvForWakesOnSendAndOnLastSenderLeaving) {
    auto channel = make_channel<int>();
    auto rx = std::move(channel.receiver);
    // The lambda is mutable because it moves its captured sender into a local at the end, which
    // drops the last sender.
    std::thread late([tx = std::move(channel.sender)]() mutable {
        std::this_thread::sleep_for(30ms);
        tx.send(7);
        std::this_thread::sleep_for(30ms);
        Sender<int> gone = std::move(tx);
    });
    auto first = rx.recv_for(5s);
    ASSERT_EQ(first.status, RecvStatus::Value);
    EXPECT_EQ(*first.value, 7);
    // The clock matters as much as the status: a receiver that slept through the closing might
    // still report Closed after its full five seconds.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.recv_for(5s).status, RecvStatus::Closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "closing must wake a waiting receiver";
    late.join();
}

TEST(Channel, ManyProducersLoseNothing) {
    auto channel = make_channel<int>();
    auto rx = std::move(channel.receiver);
    constexpr int producers = 8, per_producer = 5000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([tx = channel.sender, p] {
            for (int i = 0; i < per_producer; ++i)
                ASSERT_TRUE(tx.send(p * per_producer + i));
        });
    { auto drop = std::move(channel.sender); }
    std::set<int> seen;
    // Starts at -1 so that producer 0's first value, 0, already counts as an increase.
    std::vector<int> last(producers, -1);
    // Ends on Closed, which needs each thread's copy and the original sender gone; a timeout fails
    // the ASSERT instead.
    while (true) {
        auto got = rx.recv_for(10s);
        if (got.status == RecvStatus::Closed)
            break;
        ASSERT_EQ(got.status, RecvStatus::Value);
        int v = *got.value;
        // Values carry their producer: 15007 / 5000 = 3, the eighth value of producer 3.
        int p = v / per_producer;
        EXPECT_GT(v, last[p]) << "each producer's values keep their order";
        last[p] = v;
        seen.insert(v);
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(producers * per_producer));
}

} // namespace
} // namespace orvi
