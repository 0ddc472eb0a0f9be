#include "engine/files/AbandonableReads.h"
#include "engine/instrument/MInstrument.h"
#include "engine/voice/MVoicePool.h"
#include "support/InstrumentFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

using namespace kovwin;

namespace {

// Sets the flag at the progress report of one zone, as a processor being
// destroyed does from another thread.
class AbandonAt : public test::LoadSpy {
public:
    AbandonAt(std::atomic<bool>& flag, int zone) : abandon(flag), at(zone) {}
    bool loadProgress(float fraction, const std::string& groupName, const std::string& samplePath) override
    {
        if (static_cast<int>(progress.size()) == at)
            abandon = true;
        return LoadSpy::loadProgress(fraction, groupName, samplePath);
    }

private:
    std::atomic<bool>& abandon;
    int at;
};

} // namespace

// Once the flag is set, the load reads no further sample or instrument data:
// it fails as cancelled, keeps the zones it had read, and leaves a playable
// pool, whether the flag came before the load or in the middle of it, with
// WAV files or an embedded file.
TEST(AbandonedLoad, ReadsNothingMoreAndFailsAsCancelled)
{
    struct Case {
        bool embedded;
        int abandonAtZone; // -1: before the load
        std::size_t zonesKept;
    };
    for (const Case c : { Case { false, -1, 0 }, Case { true, -1, 0 }, Case { false, 2, 2 }, Case { true, 2, 2 } }) {
        SCOPED_TRACE(testing::Message() << (c.embedded ? "embedded" : "WAV files") << ", abandoned at " << c.abandonAtZone);
        test::ScratchFolder folder("abandoned");
        writer::SampleFormat format;
        format.streaming = true;
        format.polyphony = 64;
        const std::string path = test::writeInstrumentFile(folder, "a.tak", test::rampInstrument(folder, c.embedded, 1, 6, 2000, 2, format));
        std::atomic<bool> abandon { c.abandonAtZone < 0 };
        AbandonAt spy(abandon, c.abandonAtZone);
        MInstrument instrument;
        instrument.setDelegate(&spy);
        instrument.setLoadAbandonFlag(&abandon);
        const std::size_t poolBefore = instrument.voiceSlots().size();
        EXPECT_FALSE(instrument.loadFromFile(path));
        EXPECT_EQ(instrument.lastLoadFailure().reason, MLoadFailure::Reason::cancelled);
        const std::size_t zones = instrument.groupCount() > 0 ? instrument.groupAt(0)->zones.size() : 0;
        EXPECT_EQ(zones, c.zonesKept);
        // Abandoned in the header, the engine keeps its pool; later it gets
        // the smallest one instead of the file's.
        EXPECT_EQ(instrument.voiceSlots().size(), c.abandonAtZone < 0 ? poolBefore : 1u);
        EXPECT_LE(spy.progress.size(), static_cast<std::size_t>(c.abandonAtZone + 1));
    }
}

TEST(AbandonedLoad, AnAbandonedReadDeliversNothingAndOtherThreadsReadOn)
{
    test::ScratchFolder folder("abandoned-read");
    const std::string path = test::writeBytes(folder, "bytes", std::vector<std::uint8_t>(64, 7));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::atomic<bool> abandon { true };
    char buffer[16] = {};
    {
        AbandonableReadsScope scope(&abandon);
        EXPECT_EQ(readUnlessAbandoned(buffer, sizeof buffer, file), 0u);
        EXPECT_EQ(buffer[0], 0);
    }
    EXPECT_EQ(readUnlessAbandoned(buffer, sizeof buffer, file), sizeof buffer);
    EXPECT_EQ(buffer[0], 7);
    std::fclose(file);
}

// A pool of the largest stream buffers stops growing once abandoned, and is
// never left empty.
TEST(AbandonedLoad, TheVoicePoolStopsGrowingAfterItsFirstVoice)
{
    const std::atomic<bool> abandon { true };
    MVoicePool pool;
    const MVoicePool::Format largest { MVoicePool::kMaxPolyphony, true, false, MDSVoice::kMaxBufferFrames, 2 };
    EXPECT_EQ(pool.create(largest, &abandon), 1);
    EXPECT_EQ(pool.size(), 1);
}
