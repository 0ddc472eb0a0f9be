#include "engine/voice/MDSVoice.h"
#include "engine/instrument/MInstrument.h"
#include "support/InstrumentFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace kovwin;

namespace {

writer::InstrumentSpec streamingInstrument(const test::ScratchFolder& folder, bool embedded)
{
    writer::SampleFormat format;
    format.streaming = true;
    format.preloadFrames = 128;
    format.polyphony = 16;
    return test::rampInstrument(folder, embedded, 1, 8, 4000, 2, format);
}

// Plays every voice of the engine for a while: notes start, buffers switch
// and refill requests go to the streaming thread.
void play(MInstrument& instrument, int samples)
{
    const auto& zones = instrument.groupAt(0)->zones;
    for (std::size_t v = 0; v < instrument.voiceSlots().size(); ++v)
        instrument.voiceSlots()[v]->startNote(zones[v % zones.size()].get(), static_cast<std::uint8_t>(36 + v % zones.size()), 100, 0);
    for (int i = 0; i < samples; ++i)
        for (MVoice* voice : instrument.voiceSlots()) {
            float left, right;
            voice->renderSample(left, right);
        }
}

} // namespace

// Loads replace zones and voices while the streaming thread serves the same
// engine and another engine that keeps playing, and while engines come and
// go on a third thread. Run under ThreadSanitizer this checks the load gate,
// the registry and the voices' stream state; elsewhere it checks that nothing
// crashes or hangs.
TEST(StreamingLoadStress, LoadsWhileTheStreamingThreadServesStayApart)
{
    test::ScratchFolder folder("stress");
    const std::string wavPath = test::writeInstrumentFile(folder, "wav.tak", streamingInstrument(folder, false));
    const std::string embeddedPath = test::writeInstrumentFile(folder, "embedded.tak", streamingInstrument(folder, true));

    MInstrument loading;
    ASSERT_TRUE(loading.loadFromFile(embeddedPath));
    MInstrument other;
    ASSERT_TRUE(other.loadFromFile(wavPath));

    std::atomic<bool> running { true };
    std::thread otherAudio([&] {
        while (running)
            play(other, 200);
    });
    std::thread comings([&] {
        while (running)
            std::make_unique<MInstrument>().reset();
    });

    for (int round = 0; round < 40; ++round) {
        // With audio suspended, as the shell loads.
        ASSERT_TRUE(loading.loadFromFile(round % 2 == 0 ? wavPath : embeddedPath));
        play(loading, 300);
    }
    running = false;
    otherAudio.join();
    comings.join();
    for (MDSVoice* voice : loading.streamingVoices())
        EXPECT_LE(voice->pendingRequests(), static_cast<int>(MDSVoice::RestartQueue::kCapacity) + 2);
}
