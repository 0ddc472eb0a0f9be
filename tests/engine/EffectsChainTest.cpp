/*
 * Tests MEffectsChain, the stereo chain of amplifier, cabinet, delay, chorus and reverb stages.
 * Settings reach the chain only through setParameters, which the tests show taking effect at the
 * next processed frame, and prepare sets the rate, which stages pick up at the next update. Most
 * tests compare the chain frame by frame with standalone stage objects, with itself cut into other
 * block sizes, or with a second chain. Others check rate limits, non-finite settings, updates from
 * another thread and that processing allocates nothing.
 */
#include "engine/effects/MEffectsChain.h"
#include "engine/settings/MInstrumentSettings.h"
#include "support/AllocationCounter.h"
#include "support/EffectSettings.h"
#include "support/StageSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using kovwin::test::processFrame;
using kovwin::test::processOne;

constexpr double kRate = 48000.0;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every stage switched off, as the shared test support defines the defaults; everyStageOn starts
// from these and switches all five stages on.
MInstrumentSettings effectDefaults() { return kovwin::test::defaultEffectSettings(); }

MInstrumentSettings everyStageOn()
{
    MInstrumentSettings s = effectDefaults();
    s.ampEnabled = s.cabinetEnabled = s.delayEnabled = s.chorusEnabled = s.reverbEnabled = 1;
    return s;
}

// prepare comes before setParameters here;
// PrepareRunsTheChorusAtItsPreparedRatesUntilTheNextUpdate shows that prepare alone puts the
// chorus rates back, so the reverse order would lose the configured chorus rate.
std::unique_ptr<MEffectsChain> preparedChain(const MInstrumentSettings& s, double rate = kRate)
{
    auto chain = std::make_unique<MEffectsChain>();
    chain->prepare(MStageSetup{rate});
    chain->setParameters(s);
    return chain;
}

// Two sines per channel; the slower one's frequency doubles on the right, so the channels differ
// and a swapped channel would show.
float testSignal(int n, int channel) { return 0.5f * std::sin(0.013f * n * (channel + 1)) + 0.1f * std::sin(0.31f * n); }

// Index of the first frame whose left output is not zero, for a left impulse
// at frame 0.
int leftArrival(MEffectsChain& chain, int limit)
{
    for (int n = 0; n < limit; ++n) {
        float l = n == 0 ? 1.0f : 0.0f, r = 0.0f;
        processFrame(chain, l, r);
        if (l != 0.0f)
            return n;
    }
    // -1 if nothing reached the left output within limit frames.
    return -1;
}

using FrameProcessor = std::function<void(float&, float&)>;

// A left and a right MAmpCabinet of one role, as the chain holds them.
struct AmpCabinetPair {
    // The pair is shared through shared_ptr in the lambdas below because std::function needs
    // copyable callables and the stage state must outlive the factory that built it.
    explicit AmpCabinetPair(MAmpCabinet::Role role) : channels{{MAmpCabinet(role), MAmpCabinet(role)}} {}
    std::array<MAmpCabinet, 2> channels;
};

} // namespace

TEST(EffectsChain, WithEverySwitchOffFramesPassUnchanged)
{
    auto chain = preparedChain(effectDefaults());
    for (int n = 0; n < 2000; ++n) {
        float l = testSignal(n, 0), r = testSignal(n, 1);
        processFrame(*chain, l, r);
        ASSERT_EQ(l, testSignal(n, 0));
        ASSERT_EQ(r, testSignal(n, 1));
    }
}

// For each stage, switches only that stage on in the chain and builds a standalone object set up
// with the values the chain is expected to give it, then requires bit-equal output for 3000
// frames.
TEST(EffectsChain, EachStageSoundsExactlyLikeAStandaloneInstance)
{
    struct Case {
        const char* stage;
        std::function<void(MInstrumentSettings&)> switchOn;
        std::function<FrameProcessor()> standalone;
    };
    const std::vector<Case> cases = {
        {"amplifier", [](MInstrumentSettings& s) { s.ampEnabled = 1; s.ampDrive = 0.6f; },
         [] {
             auto amps = std::make_shared<AmpCabinetPair>(MAmpCabinet::amplifier);
             for (MAmpCabinet& amp : amps->channels) {
                 amp.prepare(MStageSetup{kRate});
                 amp.setDrive(0.6f, kRate);
                 amp.setGain(0.7f);
                 amp.setMix(0.5f);
             }
             return FrameProcessor([amps](float& l, float& r) {
                 processOne(amps->channels[0], l);
                 processOne(amps->channels[1], r);
             });
         }},
        {"cabinet", [](MInstrumentSettings& s) { s.cabinetEnabled = 1; },
         [] {
             auto cabinets = std::make_shared<AmpCabinetPair>(MAmpCabinet::cabinet);
             // These cabinets get no prepare or setter calls; the chain's prepared cabinets must
             // still match them bit for bit.
             return FrameProcessor([cabinets](float& l, float& r) {
                 processOne(cabinets->channels[0], l);
                 processOne(cabinets->channels[1], r);
             });
         }},
        {"delay", [](MInstrumentSettings& s) { s.delayEnabled = 1; s.delayTime = 0.01f; s.delayFeedback = 0.4f; },
         [] {
             auto delay = std::make_shared<MStereoDelay>();
             delay->prepare(MStageSetup{kRate});
             delay->setTimeLeft(0.01f, static_cast<float>(kRate));
             delay->setTimeRight(0.01f, static_cast<float>(kRate));
             delay->setFeedback(0.4f);
             delay->setMix(0.5f);
             return FrameProcessor([delay](float& l, float& r) { processFrame(*delay, l, r); });
         }},
        {"chorus", [](MInstrumentSettings& s) { s.chorusEnabled = 1; s.chorusRate = 0.8f; },
         [] {
             auto chorus = std::make_shared<MChorus>();
             chorus->prepare(MStageSetup{kRate});
             chorus->setRate(0.8f);
             chorus->setDepth(0.5f);
             chorus->setMix(0.5f);
             return FrameProcessor([chorus](float& l, float& r) { processFrame(*chorus, l, r); });
         }},
        {"reverb", [](MInstrumentSettings& s) { s.reverbEnabled = 1; },
         [] {
             // The reference is JUCE's own reverb, with the parameter values the chain is expected
             // to derive from the default settings.
             auto reverb = std::make_shared<juce::Reverb>();
             reverb->setSampleRate(kRate);
             reverb->reset();
             juce::Reverb::Parameters p;
             p.roomSize = 0.6f;
             p.damping = 1.0f;
             p.wetLevel = 0.5f;
             p.dryLevel = 0.5f;
             p.width = 0.7f;
             p.freezeMode = 0.0f;
             reverb->setParameters(p);
             return FrameProcessor([reverb](float& l, float& r) { reverb->processStereo(&l, &r, 1); });
         }},
    };
    for (const Case& c : cases) {
        MInstrumentSettings s = effectDefaults();
        c.switchOn(s);
        auto chain = preparedChain(s);
        const FrameProcessor reference = c.standalone();
        for (int n = 0; n < 3000; ++n) {
            float l = testSignal(n, 0), r = testSignal(n, 1);
            float refL = l, refR = r;
            processFrame(*chain, l, r);
            reference(refL, refR);
            ASSERT_EQ(l, refL) << c.stage << " frame " << n;
            ASSERT_EQ(r, refR) << c.stage << " frame " << n;
        }
    }
}

// Values given for stages that are off are not applied: the amplifier keeps drive target 0.9 and
// gain 1.0 rather than 0.2 and 0.1, the delay keeps feedback 0 and length 0, and the chorus keeps
// 0.7 Hz and depth 0.5, while the reverb turns on.
TEST(EffectsChain, StagesThatAreOffKeepTheirParameters)
{
    MInstrumentSettings s = effectDefaults();
    s.reverbEnabled = 1;
    s.ampDrive = 0.2f;
    s.ampGain = 0.1f;
    s.delayFeedback = 0.9f;
    s.delayTime = 1.0f;
    s.chorusRate = 0.9f;
    s.chorusDepth = 0.1f;
    auto chain = preparedChain(s);
    float l = 0.0f, r = 0.0f;
    processFrame(*chain, l, r);
    EXPECT_TRUE(chain->reverbIsOn());
    EXPECT_FALSE(chain->ampIsOn() || chain->cabinetIsOn() || chain->delayIsOn() || chain->chorusIsOn());
    const MAmpCabinet& amp = chain->ampCabinet(MEffectsChain::ampLeft);
    EXPECT_EQ(amp.driveTarget(), 0.9f);
    EXPECT_EQ(amp.gainTarget(), 1.0f);
    EXPECT_EQ(chain->delayStage().feedbackAmount(), 0.0f);
    EXPECT_EQ(chain->delayStage().lengthLeft(), 0);
    EXPECT_EQ(chain->chorusStage().oscillator(0).frequency(), 0.7f);
    EXPECT_EQ(chain->chorusStage().depthTarget(), 0.5f);
}

TEST(EffectsChain, SyncedDelayArrivesAfterTheBarFraction)
{
    struct Case {
        float bpm;
        int beatsPerBar;
        int syncLeft;
        int expectedLeft;
    };
    // A bar lasts beatsPerBar × 60 / bpm seconds, 2 s for 4/4 at 120 bpm, and each expected count
    // is seconds × 48000; sync 0 falls back to delayTime, which the right side also uses and which
    // gives 12000 samples here.
    const Case cases[] = {
        {120.0f, 4, 3, 24000}, // "1/4" of a 4/4 bar: 0.5 s
        {120.0f, 3, 3, 18000}, // "1/4" of a 3/4 bar: 0.375 s
        {120.0f, 4, 8, 32000}, // "1/2 Triplet (1/3)": 0.6667 s
        {120.0f, 4, 0, 12000}, // "Use time": 0.25 s
    };
    for (const Case& c : cases) {
        MInstrumentSettings s = effectDefaults();
        s.delayEnabled = 1;
        s.delayMix = 1.0f;
        s.delaySyncLeft = c.syncLeft;
        s.delaySyncRight = 0;
        auto chain = std::make_unique<MEffectsChain>();
        chain->prepare(MStageSetup{kRate});
        // setTempo precedes setParameters because, as the next test shows, a new tempo only
        // reaches the delay at a parameter update.
        chain->setTempo(c.bpm, c.beatsPerBar);
        chain->setParameters(s);
        EXPECT_EQ(leftArrival(*chain, c.expectedLeft + 10), c.expectedLeft) << c.syncLeft << " in " << c.beatsPerBar;
        EXPECT_EQ(chain->delayStage().lengthRight(), 12000);
    }
}

TEST(EffectsChain, TempoReachesTheDelayAtTheNextParameterUpdate)
{
    MInstrumentSettings s = effectDefaults();
    s.delayEnabled = 1;
    s.delaySyncLeft = 3;
    auto chain = preparedChain(s);
    float l = 0.0f, r = 0.0f;
    processFrame(*chain, l, r);
    EXPECT_EQ(chain->delayStage().lengthLeft(), 24000);
    // 60 bpm makes a quarter of a 4/4 bar last 1 s, or 48000 samples, but the length stays at
    // 24000 until setParameters runs again.
    chain->setTempo(60.0f, 4);
    processFrame(*chain, l, r);
    EXPECT_EQ(chain->delayStage().lengthLeft(), 24000);
    chain->setParameters(s);
    processFrame(*chain, l, r);
    EXPECT_EQ(chain->delayStage().lengthLeft(), 48000);
}

TEST(EffectsChain, PrepareRunsTheChorusAtItsPreparedRatesUntilTheNextUpdate)
{
    MInstrumentSettings s = effectDefaults();
    s.chorusEnabled = 1;
    s.chorusRate = 0.25f;
    auto chain = preparedChain(s);
    float l = 0.0f, r = 0.0f;
    processFrame(*chain, l, r);
    // prepare alone puts the chorus back at 0.7 and 0.9 Hz; the configured 0.25 Hz returns, with
    // the right side at 1.2 times that, only after setParameters.
    chain->prepare(MStageSetup{96000.0});
    processFrame(*chain, l, r);
    EXPECT_EQ(chain->chorusStage().oscillator(0).frequency(), 0.7f);
    EXPECT_EQ(chain->chorusStage().oscillator(1).frequency(), 0.9f);
    chain->setParameters(s);
    processFrame(*chain, l, r);
    EXPECT_EQ(chain->chorusStage().oscillator(0).frequency(), 0.25f);
    EXPECT_EQ(chain->chorusStage().oscillator(1).frequency(), 1.2f * 0.25f);
    EXPECT_EQ(chain->chorusStage().oscillator(0).sampleRate(), 96000.0f);
}

TEST(EffectsChain, NewRateReachesTheOpAmpStageWithTheNextUpdate)
{
    MInstrumentSettings s = effectDefaults();
    s.ampEnabled = 1;
    auto chain = preparedChain(s, 44100.0);
    float l = 0.0f, r = 0.0f;
    // setParameters is repeated each frame, and 500 frames are taken as enough for the drive ramp
    // to finish before the rate changes.
    for (int n = 0; n < 500; ++n) { // let the drive ramp settle
        chain->setParameters(s);
        processFrame(*chain, l, r);
    }
    chain->prepare(MStageSetup{96000.0});
    chain->setParameters(s);
    processFrame(*chain, l, r);
    EXPECT_EQ(chain->ampCabinet(MEffectsChain::ampLeft).designedRate(), 96000.0f);
    EXPECT_EQ(chain->ampCabinet(MEffectsChain::ampRight).designedRate(), 96000.0f);
}

TEST(EffectsChain, UnsupportedRatesAreLimited)
{
    struct Case {
        double rate;
        double expected;
    };
    // Rates are clamped to 1000–768000 Hz, with NaN falling back to 48000; 44100 passes unchanged.
    const Case cases[] = {{0.0, 1000.0}, {-48000.0, 1000.0}, {1e12, 768000.0}, {kNaN, 48000.0}, {44100.0, 44100.0}};
    for (const Case& c : cases) {
        MEffectsChain chain;
        chain.prepare(MStageSetup{c.rate});
        EXPECT_EQ(chain.sampleRate(), c.expected) << c.rate;
    }
}

TEST(EffectsChain, HostileEffectValuesKeepTheAudioFinite)
{
    // Each float effect field in turn is set to NaN, ±infinity and ±1e30 with all stages on, a
    // degenerate tempo of 1e-30 bpm with -4 beats and a right sync index of 99; the output must
    // stay finite, with magnitudes summing to less than 1e6.
    float MInstrumentSettings::*const fields[] = {
        &MInstrumentSettings::ampDrive,      &MInstrumentSettings::ampGain,      &MInstrumentSettings::ampMix,
        &MInstrumentSettings::delayTime,     &MInstrumentSettings::delayFeedback, &MInstrumentSettings::delayMix,
        &MInstrumentSettings::chorusRate,    &MInstrumentSettings::chorusDepth,  &MInstrumentSettings::chorusMix,
        &MInstrumentSettings::reverbSize,    &MInstrumentSettings::reverbDamping, &MInstrumentSettings::reverbWidth,
        &MInstrumentSettings::reverbMix,
    };
    const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f};
    auto chain = std::make_unique<MEffectsChain>();
    chain->prepare(MStageSetup{kRate});
    chain->setTempo(1e-30f, -4);
    for (auto field : fields) {
        for (const float value : values) {
            MInstrumentSettings s = everyStageOn();
            s.*field = value;
            s.delaySyncLeft = 3;
            s.delaySyncRight = 99;
            chain->setParameters(s);
            for (int n = 0; n < 300; ++n) {
                float l = testSignal(n, 0), r = testSignal(n, 1);
                processFrame(*chain, l, r);
                ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << value << " frame " << n;
                ASSERT_LT(std::fabs(l) + std::fabs(r), 1e6f) << value << " frame " << n;
            }
        }
    }
}

TEST(EffectsChain, ReverbAtMixZeroDoublesTheDrySignal)
{
    // JUCE's reverb scales its dry level by 2; instruments are voiced with it.
    MInstrumentSettings s = effectDefaults();
    s.reverbEnabled = 1;
    s.reverbMix = 0.0f;
    auto chain = preparedChain(s);
    for (int n = 0; n < 2000; ++n) {
        float l = testSignal(n, 0), r = testSignal(n, 1);
        processFrame(*chain, l, r);
        // The first 480 frames, 10 ms at 48 kHz, are skipped before the output must equal twice
        // the input.
        if (n >= 480) {
            ASSERT_FLOAT_EQ(l, 2.0f * testSignal(n, 0)) << n;
            ASSERT_FLOAT_EQ(r, 2.0f * testSignal(n, 1)) << n;
        }
    }
}

TEST(EffectsChain, ParametersFromAnotherThreadArriveWhileAudioRuns)
{
    auto chain = preparedChain(everyStageOn());
    // The writer makes 2001 updates with no locking on the test's side while this thread processes
    // frames; the audio loop requires only finite output while the updates race in.
    std::thread writer([&chain] {
        MInstrumentSettings s = everyStageOn();
        for (int i = 0; i <= 2000; ++i) {
            s.chorusRate = i / 2000.0f;
            s.delayEnabled = i % 2;
            s.ampDrive = (i % 10) / 10.0f;
            chain->setParameters(s);
        }
    });
    for (int n = 0; n < 20000; ++n) {
        float l = testSignal(n, 0), r = testSignal(n, 1);
        processFrame(*chain, l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << n;
    }
    writer.join();
    float l = 0.0f, r = 0.0f;
    processFrame(*chain, l, r);
    // The final update, i = 2000, sets chorusRate to 1.0 and delayEnabled to 0, and the one frame
    // processed after join applies it.
    EXPECT_EQ(chain->chorusStage().oscillator(0).frequency(), 1.0f) << "the last update wins";
    EXPECT_FALSE(chain->delayIsOn());
}

TEST(EffectsChain, BlocksOfAnyLengthGiveTheSameBitsAsFrameByFrame)
{
    MInstrumentSettings s = everyStageOn();
    s.delayTime = 0.003f;
    s.delayFeedback = 0.6f;
    auto byFrame = preparedChain(s);
    auto byBlock = preparedChain(s);
    constexpr int kFrames = 6000;
    std::vector<float> left(kFrames), right(kFrames);
    for (int n = 0; n < kFrames; ++n) {
        left[n] = testSignal(n, 0);
        right[n] = testSignal(n, 1);
    }
    // Block lengths cycle through seven uneven sizes, from 1 up to 257, until the 6000 frames are
    // used; the last block is cut to what remains.
    const int lengths[] = {1, 7, 64, 100, 257, 33, 2};
    for (int start = 0, i = 0; start < kFrames; ++i) {
        const int count = std::min(lengths[i % 7], kFrames - start);
        byBlock->process({left.data() + start, right.data() + start, count});
        start += count;
    }
    for (int n = 0; n < kFrames; ++n) {
        float l = testSignal(n, 0), r = testSignal(n, 1);
        processFrame(*byFrame, l, r);
        ASSERT_EQ(l, left[n]) << n;
        ASSERT_EQ(r, right[n]) << n;
    }
}

TEST(EffectsChain, ResetForgetsEverySignalHistory)
{
    // Both chains run alike apart from their input, so their ramps agree;
    // after reset only a history the reset missed could tell them apart.
    auto quiet = preparedChain(everyStageOn());
    auto played = preparedChain(everyStageOn());
    for (int n = 0; n < 5000; ++n) {
        float l = 0.0f, r = 0.0f;
        processFrame(*quiet, l, r);
        l = testSignal(n, 0);
        r = testSignal(n, 1);
        processFrame(*played, l, r);
    }
    // After reset both chains get the same impulse, 1 on the left and 0.5 on the right, and must
    // agree bit for bit for 6000 frames.
    quiet->reset();
    played->reset();
    for (int n = 0; n < 6000; ++n) {
        float ql = n == 0 ? 1.0f : 0.0f, qr = 0.5f * ql;
        float pl = ql, pr = qr;
        processFrame(*quiet, ql, qr);
        processFrame(*played, pl, pr);
        ASSERT_EQ(pl, ql) << n;
        ASSERT_EQ(pr, qr) << n;
    }
}

TEST(EffectsChain, OnlyTheCabinetObjectsBuildAConvolver)
{
    MEffectsChain chain;
    // A default-constructed chain already has both cabinet convolvers built, while the amplifier
    // objects, of the same class, leave theirs empty.
    EXPECT_TRUE(chain.ampCabinet(MEffectsChain::ampLeft).cabinetConvolver().head().isEmpty());
    EXPECT_TRUE(chain.ampCabinet(MEffectsChain::ampRight).cabinetConvolver().head().isEmpty());
    EXPECT_FALSE(chain.ampCabinet(MEffectsChain::cabinetLeft).cabinetConvolver().head().isEmpty());
    EXPECT_FALSE(chain.ampCabinet(MEffectsChain::cabinetRight).cabinetConvolver().head().isEmpty());
}

TEST(EffectsChain, ProcessAndResetAllocateNothing)
{
    auto chain = preparedChain(everyStageOn());
    float l = 0.0f, r = 0.0f;
    processFrame(*chain, l, r);
    MInstrumentSettings changed = everyStageOn();
    changed.ampDrive = 0.3f;
    changed.chorusRate = 0.9f;
    changed.reverbSize = 0.2f;
    // The changed parameters are set before the counter starts, so applying them inside the first
    // counted frame falls within the counted span.
    chain->setParameters(changed);
    std::vector<float> blockLeft(1000, 0.25f), blockRight(1000, -0.25f);
    // Counts allocations only while the counter lives; frame-by-frame processing, a 1000-frame
    // block and reset must together make none.
    kovwin::test::ScopedAllocationCounter counter;
    for (int n = 0; n < 10000; ++n) {
        l = testSignal(n, 0);
        r = testSignal(n, 1);
        processFrame(*chain, l, r);
    }
    chain->process({blockLeft.data(), blockRight.data(), 1000});
    chain->reset();
    EXPECT_EQ(counter.allocations(), 0u);
}
