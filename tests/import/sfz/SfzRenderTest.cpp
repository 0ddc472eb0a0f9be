// SFZ instruments of our own, imported and played by the engine: each group
// of opcodes is heard to act. Every region plays a tone of its own pitch (its
// tag), so what sounds tells which regions play.
#include "engine/instrument/MInstrument.h"
#include "import/convert/ImportFile.h"

#include "SampleFixtures.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace kovwin::test;

namespace {

// The rate used for the tone files and for every frames() conversion.
constexpr double kRate = 44100.0;
// Tone frequencies whose periods (100, 50, 25, 20 frames) divide the sample,
// so that a loop over the whole sample is seamless and a window of whole
// periods separates them cleanly.
constexpr double kToneHz[] = { 441.0, 882.0, 1764.0, 2205.0 };
// 4400 frames hold 44, 88, 176 and 220 periods of the four tones, so loop_end=4399 closes each
// loop on a whole period. It is also the length of toneLevel's window.
constexpr int kToneFrames = 4400;
// Frames rendered per engine.render call.
constexpr int kBlock = 64;

// Truncates toward zero: 0.2 s gives 8820 frames and 0.01 s gives 441.
int frames(double seconds)
{
    return static_cast<int>(seconds * kRate);
}

class SfzRender : public ::testing::Test {
protected:
    SfzRender()
    {
        // t1.wav to t4.wav each hold one tone, tag n at kToneHz[n-1], 16-bit with amplitude 16000,
        // about half of full scale.
        for (int tag = 1; tag <= 4; ++tag) {
            WavContent wav;
            for (int f = 0; f < kToneFrames; ++f)
                wav.samples.push_back(static_cast<std::int32_t>(16000 * std::sin(2 * M_PI * kToneHz[tag - 1] * f / kRate)));
            writeBytes(dir.file("t" + std::to_string(tag) + ".wav"), wavBytes(wav));
        }
    }

    // The SFZ text imported and loaded; null (with a failure) when it is not.
    std::unique_ptr<MInstrument> play(const std::string& sfz)
    {
        writeText(dir.file("inst.sfz"), sfz);
        kovwin::importer::ImportOptions options;
        options.outFolder = dir.file("out");
        // The import writes into the "out" folder, and only its first instrument is loaded.
        const auto result = kovwin::importer::importFile(dir.file("inst.sfz"), options);
        // EXPECT rather than ASSERT so the helper can still return a value. The tests then ASSERT
        // that the engine is not null.
        EXPECT_TRUE(result.ok) << result.reason;
        if (!result.ok || result.instruments.empty())
            return nullptr;
        auto engine = std::make_unique<MInstrument>();
        EXPECT_TRUE(engine->loadFromFile(result.instruments.front()));
        return engine;
    }

    static void note(MInstrument& engine, int key, int velocity = 100)
    {
        // 0x90 and 0x80 are the MIDI note-on and note-off status bytes. A velocity of 0 or less
        // sends a note-off with velocity 0.
        engine.enqueueMidi(velocity > 0 ? 0x90 : 0x80, 0, key, velocity > 0 ? velocity : 0, 0);
    }

    // The left channel of the next `count` frames.
    static std::vector<float> render(MInstrument& engine, int count)
    {
        std::vector<float> out;
        std::vector<float> left(kBlock), right(kBlock);
        float* channels[] = { left.data(), right.data() };
        // Whole 64-frame blocks are always rendered, with streams refilled after each, and the
        // copy from the last block is trimmed. A count of 8820 takes 138 blocks and keeps 52
        // frames of the last, so the engine may run up to 63 frames past count.
        for (int done = 0; done < count; done += kBlock) {
            engine.render(channels, 2, kBlock);
            engine.refillStreams();
            out.insert(out.end(), left.begin(), left.begin() + std::min(kBlock, count - done));
        }
        return out;
    }

    // The amplitude of tone `tag` over the last kToneFrames of the frames.
    static double toneLevel(const std::vector<float>& x, int tag)
    {
        // The window is the last 4400 frames, or all of them when there are fewer.
        const std::size_t first = x.size() > kToneFrames ? x.size() - kToneFrames : 0;
        // Correlates the window with a cosine and a sine at the tone's frequency, which is one DFT
        // bin. A sine of amplitude A over whole periods gives a magnitude of A*N/2, so doubling
        // and dividing by N returns A. The other tones also fill whole periods of the window and
        // sum to almost nothing.
        const double w = 2 * M_PI * kToneHz[tag - 1] / kRate;
        double re = 0, im = 0;
        for (std::size_t i = first; i < x.size(); ++i) {
            re += x[i] * std::cos(w * static_cast<double>(i));
            im += x[i] * std::sin(w * static_cast<double>(i));
        }
        return 2.0 * std::hypot(re, im) / static_cast<double>(x.size() - first);
    }

    // The tags sounding in the frames' last window.
    static std::set<int> tones(const std::vector<float>& x)
    {
        std::set<int> found;
        for (int tag = 1; tag <= 4; ++tag) {
            // A level above 0.01, on a full scale of 1.0, counts a tone as sounding.
            if (toneLevel(x, tag) > 0.01)
                found.insert(tag);
        }
        return found;
    }

    // The tags of one note held for a window, then released until silent.
    static std::set<int> tonesOfNote(MInstrument& engine, int key, int velocity = 100)
    {
        // Holds the note for 4400 frames and measures, then releases it and renders 0.2 s so the
        // voice has faded before the next note.
        note(engine, key, velocity);
        const auto held = tones(render(engine, kToneFrames));
        note(engine, key, 0);
        render(engine, frames(0.2));
        return held;
    }

    // Root mean square of x over [from, to).
    static double rms(const std::vector<float>& x, int from, int to)
    {
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
        return std::sqrt(sum / (to - from));
    }

    TempDirectory dir;
};

// Every region loops its whole tone unless a test says otherwise.
const std::string kLooped = "<global> loop_mode=loop_continuous loop_start=0 loop_end=4399 pitch_keycenter=60\n";

TEST_F(SfzRender, VelocityLayersPickTheRegionOfTheNotesVelocity)
{
    // Velocity 40 falls in the hivel=63 layer, and velocity 100 in the lovel=64 layer.
    auto engine = play(kLooped + "<region> sample=t1.wav hivel=63\n<region> sample=t2.wav lovel=64\n");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(tonesOfNote(*engine, 60, 40), (std::set<int> { 1 }));
    EXPECT_EQ(tonesOfNote(*engine, 60, 100), (std::set<int> { 2 }));
}

TEST_F(SfzRender, RoundRobinPlaysItsRegionsInTurn)
{
    // The regions are listed out of order, but notes follow seq_position 1, 2, 3, and the fourth
    // note wraps back to position 1.
    auto engine = play(kLooped + "<group> seq_length=3\n<region> sample=t3.wav seq_position=3\n"
                                 "<region> sample=t1.wav seq_position=1\n<region> sample=t2.wav seq_position=2\n");
    ASSERT_NE(engine, nullptr);
    std::vector<std::set<int>> played;
    for (int i = 0; i < 4; ++i)
        played.push_back(tonesOfNote(*engine, 60));
    EXPECT_EQ(played, (std::vector<std::set<int>> { { 1 }, { 2 }, { 3 }, { 1 } }));
}

TEST_F(SfzRender, RandomRangesPlayOneRegionPerNoteAndEachInTime)
{
    // The two ranges split [0, 1] at 0.5. Each of the 24 notes must play exactly one region, and
    // each region must play more than twice.
    auto engine = play(kLooped + "<region> sample=t1.wav lorand=0 hirand=0.5\n<region> sample=t2.wav lorand=0.5 hirand=1\n");
    ASSERT_NE(engine, nullptr);
    std::multiset<int> seen;
    for (int i = 0; i < 24; ++i) {
        const auto played = tonesOfNote(*engine, 60);
        ASSERT_EQ(played.size(), 1u) << "note " << i;
        seen.insert(*played.begin());
    }
    EXPECT_GT(seen.count(1), 2u);
    EXPECT_GT(seen.count(2), 2u);
}

TEST_F(SfzRender, KeySwitchesChooseWhichRegionsPlay)
{
    // The switch range c1 to d1 is keys 24 to 26, below lokey=48, so the switch notes themselves
    // play no region. sw_default=c1 selects the t1 region before any switch is pressed.
    auto engine = play(kLooped + "<group> sw_lokey=c1 sw_hikey=d1 sw_default=c1 lokey=48 hikey=72\n"
                                 "<region> sample=t1.wav sw_last=c1\n<region> sample=t2.wav sw_last=d1\n");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(tonesOfNote(*engine, 60), (std::set<int> { 1 })) << "the default switch";
    tonesOfNote(*engine, 26);
    EXPECT_EQ(tonesOfNote(*engine, 60), (std::set<int> { 2 }));
    tonesOfNote(*engine, 24);
    EXPECT_EQ(tonesOfNote(*engine, 60), (std::set<int> { 1 }));
}

TEST_F(SfzRender, AReleaseTriggerSoundsWhenTheKeyIsLetGo)
{
    // After the note-off and a 0.01 s gap, a 2000-frame window must hold only t2, the release
    // region, whose single 4400-frame pass is still playing; t1 must have ended.
    auto engine = play(kLooped + "<region> sample=t1.wav\n<region> sample=t2.wav trigger=release loop_mode=no_loop\n");
    ASSERT_NE(engine, nullptr);
    note(*engine, 60);
    EXPECT_EQ(tones(render(*engine, kToneFrames)), (std::set<int> { 1 }));
    note(*engine, 60, 0);
    render(*engine, frames(0.01));
    EXPECT_EQ(tones(render(*engine, 2000)), (std::set<int> { 2 }));
}

TEST_F(SfzRender, AChokeGroupSilencesTheRegionsItIsOffBy)
{
    // A hi-hat: the closed one (group 1) cuts the open one (off_by=1).
    auto engine = play(kLooped + "<region> sample=t1.wav key=42 group=1\n<region> sample=t2.wav key=46 group=2 off_by=1\n"
                                 "<region> sample=t3.wav key=50\n");
    ASSERT_NE(engine, nullptr);
    // The open hat (46) and the ungrouped key 50 sound together. Then the closed hat 42 (group 1)
    // cuts t2 (off_by=1) within 0.1 s, while t3 plays on.
    note(*engine, 46);
    note(*engine, 50);
    EXPECT_EQ(tones(render(*engine, kToneFrames)), (std::set<int> { 2, 3 }));
    note(*engine, 42);
    render(*engine, frames(0.1));
    EXPECT_EQ(tones(render(*engine, kToneFrames)), (std::set<int> { 1, 3 }));
}

TEST_F(SfzRender, LoopModesDecideHowLongANoteSounds)
{
    // ampeg_release=0.01 makes released voices fall quiet quickly, so the 0.2 s gap clears them.
    auto engine = play("<global> pitch_keycenter=60 ampeg_release=0.01\n"
                       "<region> sample=t1.wav key=60 loop_mode=loop_continuous loop_start=0 loop_end=4399\n"
                       "<region> sample=t2.wav key=62 loop_mode=no_loop\n"
                       "<region> sample=t3.wav key=64 loop_mode=one_shot\n"
                       "<region> sample=t4.wav key=65 loop_mode=loop_sustain loop_start=0 loop_end=4399\n");
    ASSERT_NE(engine, nullptr);
    // Held for a second, ten times the tone's length: the loops keep sounding.
    for (const int key : { 60, 62, 65 })
        note(*engine, key);
    // After one second (44100 frames, about ten tone lengths), only the two looping regions
    // remain; the no_loop t2 ended after its 4400 frames.
    EXPECT_EQ(tones(render(*engine, frames(1.0))), (std::set<int> { 1, 4 }));
    for (const int key : { 60, 62, 65 })
        note(*engine, key, 0);
    render(*engine, frames(0.2));
    // A one-shot plays on through its note-off.
    note(*engine, 64);
    render(*engine, kBlock);
    note(*engine, 64, 0);
    const auto oneShot = render(*engine, frames(0.09));
    EXPECT_EQ(tones(oneShot), (std::set<int> { 3 }));
}

TEST_F(SfzRender, TheAmplitudeEnvelopeShapesTheLevel)
{
    auto engine = play(kLooped + "<region> sample=t1.wav key=60 ampeg_attack=0.3\n"
                                 "<region> sample=t1.wav key=62 ampeg_release=0.02\n"
                                 "<region> sample=t1.wav key=64 ampeg_release=1\n"
                                 "<region> sample=t1.wav key=65 ampeg_decay=0.05 ampeg_sustain=25\n");
    ASSERT_NE(engine, nullptr);
    note(*engine, 60);
    const auto attack = render(*engine, frames(0.5));
    note(*engine, 60, 0);
    render(*engine, frames(0.5));
    // The first 0.03 s of a 0.3 s attack must have under a fifth of the RMS the note reaches at
    // 0.4 to 0.5 s.
    EXPECT_LT(rms(attack, 0, frames(0.03)), 0.2 * rms(attack, frames(0.4), frames(0.5)));

    for (const auto& [key, sounding] : { std::pair { 62, false }, std::pair { 64, true } }) {
        note(*engine, key);
        const auto held = render(*engine, frames(0.2));
        note(*engine, key, 0);
        const auto released = render(*engine, frames(0.3));
        // Compares the level 0.2 to 0.3 s after release with the held level at 0.1 to 0.2 s. A
        // 0.02 s release must fall below 0.001 (-60 dB), while a 1 s release must stay above 0.3.
        const double ratio = rms(released, frames(0.2), frames(0.3)) / rms(held, frames(0.1), frames(0.2));
        if (sounding)
            EXPECT_GT(ratio, 0.3) << key;
        else
            EXPECT_LT(ratio, 0.001) << key;
        // 1.5 s of rendering lets the 1 s release finish before the next key.
        render(*engine, frames(1.5));
    }

    note(*engine, 65);
    const auto decayed = render(*engine, frames(0.5));
    // Sustain 25 is 0.25 of the peak, and 20*log10(0.25) is about -12.04 dB. The first 441 frames
    // (10 ms) give the starting level, and the steady level is read at 0.4 to 0.5 s, long after
    // the 0.05 s decay.
    const double sustainDb = 20 * std::log10(rms(decayed, frames(0.4), frames(0.5)) / rms(decayed, 0, 441));
    EXPECT_NEAR(sustainDb, -12.0, 2.0);
}

} // namespace
