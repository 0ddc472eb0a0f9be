// The block render steps each voice in runs between the frames where it stops
// or starts a pending note; these scenes put those frames, loop wraps, the
// edges of the sample data and every envelope stage inside blocks, for each
// sample format and interpolation, and compare with the sample-by-sample loop.
#include "engine/instrument/MInstrument.h"
#include "engine/voice/MVoiceMixAvx2.h"
#include "engine/model/MZone.h"
#include "platform/Random.h"
#include "support/EngineScene.h"
#include "support/ManualClock.h"
#include "support/ReferenceRender.h"
#include "support/TempDirectory.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kovwin::test;

namespace {

// The tone runs for 3000 frames, so the loops that end at 2990 and 2999 sit at the very end of the
// sample data.
constexpr int kFrames = 3000;

// The tone is a 330 Hz sine plus a quieter 5100 Hz sine at 44100 frames a second. The first
// channel is scaled by 21000 and any second channel by -9000, so the two stereo channels differ in
// both sign and level. The function writes mono.wav or stereo.wav in the folder and returns its
// path.
std::string writeTone(const TempDirectory& folder, int channels)
{
    WavContent wav;
    wav.format.channels = static_cast<std::uint16_t>(channels);
    for (int f = 0; f < kFrames; ++f) {
        const double value = 0.6 * std::sin(2 * M_PI * 330 * f / 44100.0) + 0.2 * std::sin(2 * M_PI * 5100 * f / 44100.0);
        for (int c = 0; c < channels; ++c)
            wav.samples.push_back(static_cast<std::int32_t>(value * (c == 0 ? 21000 : -9000)));
    }
    const std::string path = folder.file(channels == 1 ? "mono.wav" : "stereo.wav");
    writeBytes(path, wavBytes(wav));
    return path;
}

// Each scene fixes one engine and zone setup. The interpolation number uses interpolate4's types,
// and 7 is one that it does not know. A loopMode of 2 loops between loopStart and loopEnd.
struct RunScene {
    const char* name;
    int interpolation;
    bool sixteenBit;
    int channels;
    int loopMode;       // 0 plays to the end of the sample and stops
    int loopStart;
    int loopEnd;
    bool envelope;      // attack, decay to a sustain level, release
    float decayMs;
    int voiceMode;      // 1 mono, 2 legato, both with glide
    int lfoTarget;      // 1 pitch
    int polyphony;      // small pools steal, and stolen voices start pending notes
    bool bendEveryBlock = false; // a new bend at the start of every block
    bool unitGains = false;      // velocity ignored and the pan kept centred: gains of exactly 1
};

// The two trailing flags default to false, so only the scenes that list them bend every block or
// hold unit gains. The three-frame loop and the loop on the last frames push the wraps and the
// data's end into the blocks.
const RunScene kScenes[] = {
    {"optimal stereo int16 loop", 2, true, 2, 2, 1000, 2990, true, 15.0f, 0, 0, 6},
    {"optimal mono float loop", 2, false, 1, 2, 1000, 2990, true, 15.0f, 0, 0, 6},
    {"linear stereo float one-shot", 0, false, 2, 0, 0, 0, false, 15.0f, 0, 0, 6},
    {"hermite mono int16 one-shot", 1, true, 1, 0, 0, 0, true, 15.0f, 0, 0, 3},
    {"three-frame loop pitched up", 2, true, 2, 2, 1500, 1503, false, 15.0f, 0, 0, 6},
    {"loop on the last frames", 1, false, 2, 2, 2990, 2999, true, 15.0f, 0, 0, 6},
    {"unknown interpolation", 7, true, 2, 2, 1000, 2990, false, 15.0f, 0, 0, 6},
    {"glide and pitch LFO", 2, true, 2, 2, 1000, 2990, true, 15.0f, 1, 1, 4},
    {"glide to the end of a one-shot", 2, true, 2, 0, 0, 0, false, 15.0f, 1, 0, 4},
    {"held notes settle on their sustain level", 2, true, 2, 2, 1000, 2990, true, 0.5f, 0, 0, 8},
    {"stealing in a pool of two", 2, false, 2, 2, 1000, 2990, true, 15.0f, 0, 0, 2},
    {"mono vibrato", 2, true, 1, 2, 1000, 2990, true, 15.0f, 0, 1, 8},
    {"mono vibrato, linear float", 0, false, 1, 2, 1000, 2990, false, 15.0f, 0, 1, 8},
    {"stereo vibrato, hermite", 1, true, 2, 2, 1000, 2990, true, 15.0f, 0, 1, 8},
    {"mono bend moving every block", 2, true, 1, 2, 1000, 2990, true, 15.0f, 0, 0, 8, true},
    {"stereo bend moving every block", 2, false, 2, 2, 1000, 2990, true, 15.0f, 0, 0, 8, true},
    {"vibrato to the end of a one-shot", 2, true, 1, 0, 0, 0, false, 15.0f, 0, 1, 6},
    {"mono glide, mono mode", 2, true, 1, 2, 1000, 2990, true, 15.0f, 1, 0, 4},
    {"mono legato glide with vibrato and bends", 1, false, 1, 2, 1000, 2990, false, 15.0f, 2, 1, 4, true},
    {"mono glide at unity gain", 2, true, 1, 2, 1000, 2990, false, 15.0f, 1, 0, 4, false, true},
    {"held mono notes at unity gain", 2, true, 1, 2, 1000, 2990, false, 15.0f, 0, 0, 8, false, true},
};

// Both engines in a comparison come from this function, so they start out equal. One zone covers
// every key and velocity with root key 60, and the test's notes 48 to 71 play up to an octave on
// either side of it. Without the envelope the release is 0, and attack, decay and sustain keep the
// values MZone gives them.
std::unique_ptr<MInstrument> buildEngine(const RunScene& scene, const std::string& sample)
{
    auto engine = std::make_unique<MInstrument>();
    engine->settings().sixteenBitSamples = scene.sixteenBit ? 1 : 0;
    engine->settings().interpolation = scene.interpolation;
    engine->settings().voiceMode = scene.voiceMode;
    engine->settings().glideTime = 30.0f;
    engine->settings().lfoTarget = scene.lfoTarget;
    engine->settings().lfoDepth = scene.lfoTarget != 0 ? 0.5f : 0.0f;
    engine->settings().lfoRate = 6.0f;
    prepareEngine(*engine, scene.polyphony);
    MGroup& group = *engine->groupAt(0);
    group.settings.playMode = 1;
    auto* zone = new MZone(engine->zoneContext(), sample, nullptr, 0);
    MZoneSettings& s = zone->settings;
    s.keyLow = 0;
    s.keyHigh = 127;
    s.velocityLow = 0;
    s.velocityHigh = 127;
    s.rootKey = 60;
    s.loopMode = scene.loopMode;
    s.loopStart = static_cast<std::uint64_t>(scene.loopStart);
    s.loopEnd = static_cast<std::uint64_t>(scene.loopEnd);
    if (scene.envelope) {
        s.attack = 4.0f;
        s.decay = scene.decayMs;
        s.sustain = -9.0f;
    }
    s.release = scene.envelope ? 12.0f : 0.0f;
    s.ignoreVelocity = scene.unitGains ? 1 : 0;
    // The zone is fitted to its sample before it joins the group, and its coefficients and the
    // engine's derived settings are computed after, so the first block uses the final setup.
    zone->fitToSample();
    group.addZone(zone);
    zone->updateCoefficients();
    engine->deriveSettings();
    return engine;
}

// Every scene through the widest lanes the processor has, and through the
// baseline lanes.
TEST(VoiceRunRender, BlockRenderMatchesTheSampleBySampleLoopForEveryFormatAndRunEdge)
{
    TempDirectory folder;
    // The samples are indexed by the scene's channel count, so entry 0 is never read.
    const std::string samples[3] = {"", writeTone(folder, 1), writeTone(folder, 2)};
    ManualClock clock;
#if KOVWIN_VOICE_AVX2
    // The destructor turns the AVX2 mix back on even when an ASSERT ends the test early, so later
    // tests don't run with it off.
    struct AllowAvx2Again {
        ~AllowAvx2Again() { allowVoiceMixAvx2ForTesting(true); }
    } allowAgain;
#endif
    // Pass 0 allows the AVX2 mix and pass 1 forbids it, so every scene is also checked on the
    // baseline lanes.
    for (int pass = 0; pass < 2; ++pass) {
        for (const RunScene& scene : kScenes) {
#if KOVWIN_VOICE_AVX2
            allowVoiceMixAvx2ForTesting(pass == 0);
#endif
            SCOPED_TRACE(std::string(scene.name) + (pass == 0 ? "" : ", baseline lanes"));
            auto fast = buildEngine(scene, samples[scene.channels]);
            auto reference = buildEngine(scene, samples[scene.channels]);
            // The fixed seed gives each scene the same blocks and events on both passes, and the
            // two engines get identical events.
            std::mt19937 random(7);
            std::vector<float> a[2], b[2];
            for (int block = 0; block < 40; ++block) {
                const int frames = 1 + static_cast<int>(random() % 600);
                // Now and then the pan moves: the smoothed gains of the two
                // channels part and step toward their new targets.
                if (block % 5 == 2 && !scene.unitGains) {
                    const float pan = static_cast<float>(random() % 201) / 100.0f - 1.0f;
                    for (MInstrument* engine : {fast.get(), reference.get()}) {
                        engine->groupAt(0)->settings.pan = pan;
                        engine->groupAt(0)->updateZones();
                    }
                }
                if (scene.bendEveryBlock) {
                    const int bend = static_cast<int>(random() % 128);
                    for (MInstrument* engine : {fast.get(), reference.get()})
                        sendMidi(*engine, 0xE0, 0, bend, 0);
                }
                // Offsets go up to 599 even when the block is shorter, so some events fall past
                // the block's end.
                const int events = static_cast<int>(random() % 5);
                for (int e = 0; e < events; ++e) {
                    const int offset = static_cast<int>(random() % 600);
                    const int kind = static_cast<int>(random() % 4);
                    const int note = 48 + static_cast<int>(random() % 24);
                    const int value = static_cast<int>(random() % 128);
                    // Kinds 0 and 1 are both note-on, so notes start twice as often as they stop
                    // or bend.
                    const int status[] = {0x90, 0x90, 0x80, 0xE0};
                    // Bends come back to the centre half of the time, where notes
                    // on the root key read whole frames.
                    const int data1 = kind == 3 ? 0 : note;
                    // Note-on velocities run from 1 to 127 and are never 0. An even value sends
                    // the bend to exactly 64.
                    const int data2 = kind < 2 ? 1 + value % 127 : (kind == 3 && value % 2 == 0 ? 64 : value);
                    for (MInstrument* engine : {fast.get(), reference.get()})
                        sendMidi(*engine, status[kind], data1, data2, offset);
                }
                // Both output pairs are cleared to the block's length before rendering, so they
                // start from identical zeros.
                for (auto* buffers : {a, b})
                    for (int c = 0; c < 2; ++c)
                        buffers[c].assign(static_cast<std::size_t>(frames), 0.0f);
                float* pa[2] = {a[0].data(), a[1].data()};
                float* pb[2] = {b[0].data(), b[1].data()};
                clock.advance(5.0);
                // The random source is reseeded with the same value before each render, so both
                // engines draw the same numbers in the block.
                platform::seedRandomForTesting(static_cast<unsigned>(block));
                fast->render(pa, 2, frames);
                platform::seedRandomForTesting(static_cast<unsigned>(block));
                referenceRender(*reference, pb, 2, frames);
                // memcmp demands bit-identical output, not just output within a tolerance.
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ(std::memcmp(pa[c], pb[c], sizeof(float) * static_cast<std::size_t>(frames)), 0)
                        << "block " << block << " channel " << c;
            }
        }
    }
}

} // namespace
