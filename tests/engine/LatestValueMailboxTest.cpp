#include "engine/MLatestValueMailbox.h"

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
    MLatestValueMailbox<Snapshot> mailbox;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; !stop.load(); ++i)
                mailbox.publish({i * 3 + w, (i * 3 + w) * 3, double(i)});
        });
    // Until enough values arrived; the bound only keeps a broken mailbox
    // from hanging the test.
    int received = 0;
    for (long n = 0; n < 200000000L && received < 5000; ++n) {
        Snapshot out{};
        if (mailbox.take(out)) {
            ++received;
            ASSERT_EQ(out.b, out.a * 3);
        }
    }
    stop = true;
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(received, 5000);
}
