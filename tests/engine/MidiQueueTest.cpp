#include "engine/instrument/MMidiQueue.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kOrdinaryLimit = MMidiQueue::kCapacity - MMidiQueue::kReserve;

MMidiEvent midi(int status, int data1, int data2)
{
    MMidiEvent event{};
    event.status = static_cast<std::uint8_t>(status);
    event.data1 = static_cast<std::uint8_t>(data1);
    event.data2 = static_cast<std::uint8_t>(data2);
    return event;
}

MMidiEvent noteOn(int key) { return midi(0x90, key, 100); }
MMidiEvent noteOff(int key) { return midi(0x80, key, 0); }

// Every event taken at the next block, in queue order.
std::vector<MMidiEvent> takeAll(MMidiQueue& queue)
{
    std::vector<MMidiEvent> events;
    queue.take();
    MMidiEvent event{};
    while (queue.popDue(0, true, event))
        events.push_back(event);
    return events;
}

} // namespace

TEST(MidiQueue, OnlyEventsThatEndSoundMayUseTheReserve)
{
    struct Case {
        const char* name;
        MMidiEvent event;
        bool admitted;
    };
    const Case cases[] = {
        {"note-off", noteOff(60), true},
        {"note-on of velocity 0", midi(0x93, 60, 0), true},
        {"sustain pedal let go", midi(0xB0, 64, 63), true},
        {"all sound off", midi(0xB5, 120, 0), true},
        {"controller reset", midi(0xB0, 121, 0), true},
        {"all notes off", midi(0xB0, 123, 0), true},
        {"note-on", noteOn(60), false},
        {"sustain pedal pressed", midi(0xB0, 64, 64), false},
        {"modulation wheel", midi(0xB0, 1, 0), false},
        {"pitch bend", midi(0xE0, 0, 64), false},
        {"program change", midi(0xC0, 3, 0), false},
        {"polyphonic aftertouch", midi(0xA0, 60, 0), false},
        {"system message", midi(0xF8, 0, 0), false},
    };
    for (const Case& c : cases) {
        MMidiQueue queue;
        for (std::size_t i = 0; i < kOrdinaryLimit; ++i)
            ASSERT_TRUE(queue.push(noteOn(static_cast<int>(i % 128)))) << i;
        EXPECT_EQ(queue.push(c.event), c.admitted) << c.name;
        EXPECT_EQ(queue.counts().dropped, c.admitted ? 0u : 1u) << c.name;
    }
}

// A flood while no block takes the queue: it fills to its bound and no
// further, ordinary events stop at the reserve, a note-off still gets in
// there and plays after every note-on, and the room of both sides never
// changes.
TEST(MidiQueue, AFloodStaysWithinTheBoundAndLeavesRoomForNoteOffs)
{
    MMidiQueue queue;
    const MMidiQueue::Counts initial = queue.counts();
    EXPECT_GE(initial.pendingCapacity, MMidiQueue::kCapacity);
    EXPECT_GE(initial.dispatchCapacity, MMidiQueue::kCapacity);

    constexpr std::size_t kFlood = 3 * MMidiQueue::kCapacity;
    std::size_t admitted = 0;
    for (std::size_t i = 0; i < kFlood; ++i)
        admitted += queue.push(noteOn(static_cast<int>(i % 128))) ? 1 : 0;
    EXPECT_EQ(admitted, kOrdinaryLimit);
    EXPECT_TRUE(queue.push(noteOff(60)));
    std::size_t offs = 1;
    while (queue.push(noteOff(61)))
        ++offs;
    EXPECT_EQ(offs, MMidiQueue::kReserve);
    EXPECT_FALSE(queue.push(midi(0xB0, 123, 0)));

    MMidiQueue::Counts full = queue.counts();
    EXPECT_EQ(full.pending, MMidiQueue::kCapacity);
    // The flood's note-ons past the limit, the last note-off and all notes off.
    EXPECT_EQ(full.dropped, kFlood - kOrdinaryLimit + 2);
    EXPECT_EQ(full.pendingCapacity, initial.pendingCapacity);
    EXPECT_EQ(full.dispatchCapacity, initial.dispatchCapacity);

    const std::vector<MMidiEvent> taken = takeAll(queue);
    ASSERT_EQ(taken.size(), MMidiQueue::kCapacity);
    EXPECT_EQ(taken[kOrdinaryLimit - 1].status, 0x90);
    EXPECT_EQ(taken[kOrdinaryLimit].status, 0x80);
    EXPECT_EQ(taken[kOrdinaryLimit].data1, 60);

    // Taken, the queue admits ordinary events again, in the same room.
    EXPECT_TRUE(queue.push(noteOn(62)));
    const MMidiQueue::Counts after = queue.counts();
    EXPECT_EQ(after.pending, 1u);
    EXPECT_EQ(after.pendingCapacity, initial.pendingCapacity);
    EXPECT_EQ(after.dispatchCapacity, initial.dispatchCapacity);
}

// Producers on several threads flood the queue while the audio thread takes
// it block after block: nobody allocates, every push is either queued or
// counted as dropped, and every queued event is taken exactly once.
TEST(MidiQueue, ProducersOnManyThreadsNeverMakeItAllocate)
{
    MMidiQueue queue;
    const MMidiQueue::Counts initial = queue.counts();
    constexpr int kProducers = 3;
    constexpr int kPushesEach = 20000;
    std::atomic<int> producersDone{0};
    std::atomic<std::size_t> admitted{0};
    std::atomic<std::size_t> allocations{0};

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            kovwin::test::ScopedAllocationCounter counter;
            std::size_t mine = 0;
            for (int i = 0; i < kPushesEach; ++i)
                mine += queue.push(i % 4 == 3 ? noteOff(p) : noteOn(p)) ? 1 : 0;
            admitted += mine;
            allocations += counter.allocations();
            ++producersDone;
        });

    std::size_t taken = 0;
    std::size_t audioAllocations = 0;
    bool alwaysDrained = true;
    {
        kovwin::test::ScopedAllocationCounter counter;
        MMidiEvent event{};
        bool last = false;
        while (!last) {
            last = producersDone.load() == kProducers;
            queue.take();
            while (queue.popDue(0, true, event))
                ++taken;
            alwaysDrained = alwaysDrained && queue.drained();
        }
        audioAllocations = counter.allocations();
    }
    for (std::thread& producer : producers)
        producer.join();

    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_TRUE(alwaysDrained);
    const MMidiQueue::Counts counts = queue.counts();
    EXPECT_EQ(taken, admitted.load());
    EXPECT_EQ(counts.pending, 0u);
    EXPECT_EQ(admitted.load() + counts.dropped, static_cast<std::size_t>(kProducers * kPushesEach));
    EXPECT_EQ(counts.pendingCapacity, initial.pendingCapacity);
    EXPECT_EQ(counts.dispatchCapacity, initial.dispatchCapacity);
}
