// A chain whose tails have died stops running its stages until sound
// returns; until then it is the chain it always was.
#include "engine/effects/MEffectsChain.h"
#include "engine/settings/MInstrumentSettings.h"
#include "support/EffectSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kSecond = 48000;

MInstrumentSettings everyStageOn(float delaySeconds, float feedback)
{
    MInstrumentSettings s = kovwin::test::defaultEffectSettings();
    s.ampEnabled = s.cabinetEnabled = s.delayEnabled = s.chorusEnabled = s.reverbEnabled = 1;
    s.delayTime = delaySeconds;
    s.delayFeedback = feedback;
    return s;
}

std::unique_ptr<MEffectsChain> preparedChain(const MInstrumentSettings& s)
{
    auto chain = std::make_unique<MEffectsChain>();
    chain->prepare(MStageSetup{kRate});
    chain->setParameters(s);
    return chain;
}

// A 10 ms burst at `at`, silence elsewhere.
std::vector<float> burst(int frames, int at)
{
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    for (int i = at; i < at + kSecond / 100 && i < frames; ++i)
        x[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    return x;
}

struct Output {
    std::vector<float> left, right;
    int idleAfter = -1; // the last frame of the first block after which the chain was idle
};

Output run(MEffectsChain& chain, const std::vector<float>& input, int blockFrames)
{
    Output r{input, input};
    for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(blockFrames)) {
        const int frames = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockFrames), input.size() - start));
        chain.process({r.left.data() + start, r.right.data() + start, frames});
        if (r.idleAfter < 0 && chain.isIdle())
            r.idleAfter = static_cast<int>(start) + frames - 1;
    }
    return r;
}

// Burst, tails dying into idle, a second burst from cleared stages: cut
// into blocks of any size, the samples are those of one frame at a time.
TEST(EffectsChainIdle, BlocksOfAnySizeGiveTheSamplesOfFrameByFrameThroughIdleAndBack)
{
    const std::vector<float> input = [] {
        std::vector<float> x = burst(9 * kSecond, 0);
        const std::vector<float> second = burst(9 * kSecond, 7 * kSecond);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += second[i];
        return x;
    }();
    const MInstrumentSettings s = everyStageOn(0.3f, 0.4f);
    auto single = preparedChain(s);
    const Output reference = run(*single, input, 1);
    ASSERT_GE(reference.idleAfter, 0) << "the tails never died";
    for (const int block : {7, 512}) {
        SCOPED_TRACE(block);
        auto chain = preparedChain(s);
        const Output r = run(*chain, input, block);
        ASSERT_EQ(std::memcmp(r.left.data(), reference.left.data(), sizeof(float) * input.size()), 0);
        ASSERT_EQ(std::memcmp(r.right.data(), reference.right.data(), sizeof(float) * input.size()), 0);
    }
}

// The chain goes idle only after the output has stayed silent for longer
// than the delay's line: echoes far apart, separated by silence, all come.
TEST(EffectsChainIdle, GoesIdleOnlyAfterTheOutputStayedSilentBeyondEveryTail)
{
    struct Case {
        float delaySeconds;
        float feedback;
    };
    constexpr int kFrames = 11 * kSecond;
    for (const Case c : {Case{0.25f, 0.01f}, Case{2.0f, 0.01f}, Case{3.0f, 0.0f}}) {
        SCOPED_TRACE(c.delaySeconds);
        auto chain = preparedChain(everyStageOn(c.delaySeconds, c.feedback));
        const Output r = run(*chain, burst(kFrames, 0), 16);
        const int firstIdle = r.idleAfter;
        ASSERT_GE(firstIdle, 0) << "never idle";
        const int tail = static_cast<int>(c.delaySeconds * kSecond) + static_cast<int>(kRate * MEffectsChain::kTailSeconds);
        // What was cut is below -120 dBFS in level, and no sample of it
        // reaches -110 dBFS.
        double energy = 0.0;
        for (int i = firstIdle - tail + 1; i <= firstIdle; ++i) {
            const float l = r.left[static_cast<std::size_t>(i)];
            const float rr = r.right[static_cast<std::size_t>(i)];
            energy += static_cast<double>(l) * l + static_cast<double>(rr) * rr;
            ASSERT_LT(std::max(std::fabs(l), std::fabs(rr)), 3.2e-6f) << i;
        }
        EXPECT_LT(std::sqrt(energy / (2.0 * tail)), MEffectsChain::kSilence);
        // The first echo came out before: a long line was not cut short.
        const int echo = static_cast<int>(c.delaySeconds * kSecond);
        float peak = 0.0f;
        for (int i = echo; i < echo + kSecond / 50; ++i)
            peak = std::max(peak, std::fabs(r.left[static_cast<std::size_t>(i)]));
        EXPECT_GT(peak, 1.0e-3f);
        for (int i = firstIdle + 1; i < kFrames; ++i)
            ASSERT_EQ(r.left[static_cast<std::size_t>(i)], 0.0f) << i;
    }
}

// New parameters wake an idle chain, and a sample of input brings it back
// to sound at once.
TEST(EffectsChainIdle, ParametersOrInputWakeAnIdleChain)
{
    const MInstrumentSettings s = everyStageOn(0.1f, 0.0f);
    auto chain = preparedChain(s);
    run(*chain, burst(4 * kSecond, 0), 512);
    ASSERT_TRUE(chain->isIdle());
    chain->setParameters(s);
    float left = 0.0f, right = 0.0f;
    chain->process({&left, &right, 1});
    EXPECT_FALSE(chain->isIdle());
    run(*chain, std::vector<float>(2 * kSecond, 0.0f), 512);
    ASSERT_TRUE(chain->isIdle());
    left = right = 0.25f;
    chain->process({&left, &right, 1});
    EXPECT_FALSE(chain->isIdle());
    EXPECT_NE(left, 0.25f) << "the stages ran on the sounding frame";
}

} // namespace
