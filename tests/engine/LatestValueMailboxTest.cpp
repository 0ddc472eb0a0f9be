#include "engine/dsp/MLatestValueMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
struct Snapshot {
    int a;
    int b; // always a * 3 when published whole
    double c;
};
} // namespace

TEST(LatestValueMailbox, ReaderGetsOnlyTheLatestValueOnce)
{
    MLatestValueMailbox<Snapshot> mailbox;
    Snapshot out{};
    EXPECT_FALSE(mailbox.take(out));
    mailbox.publish({1, 3, 0.5});
    mailbox.publish({2, 6, 1.5});
    ASSERT_TRUE(mailbox.take(out));
    EXPECT_EQ(out.a, 2);
    EXPECT_FALSE(mailbox.take(out));
    // Slots freed by replacement and by reading are reused indefinitely.
    for (int i = 0; i < 100; ++i)
        mailbox.publish({i, 3 * i, 0.0});
    ASSERT_TRUE(mailbox.take(out));
    EXPECT_EQ(out.a, 99);
}

TEST(LatestValueMailbox, ConcurrentWritersNeverHandOverATornValue)
{
    // Each writer publishes a fixed number of values, so the test ends however
    // the threads are scheduled; every value the reader takes must be whole.
    constexpr int kValuesPerWriter = 20000;
    MLatestValueMailbox<Snapshot> mailbox;
    std::atomic<int> writersRunning{3};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kValuesPerWriter; ++i)
                mailbox.publish({i * 3 + w, (i * 3 + w) * 3, double(i)});
            writersRunning.fetch_sub(1);
        });
    int received = 0;
    bool lastPass = false;
    while (!lastPass) {
        lastPass = writersRunning.load() == 0;
        Snapshot out{};
        if (mailbox.take(out)) {
            ++received;
            ASSERT_EQ(out.b, out.a * 3);
        }
    }
    for (auto& t : writers)
        t.join();
    EXPECT_GT(received, 0);
}
