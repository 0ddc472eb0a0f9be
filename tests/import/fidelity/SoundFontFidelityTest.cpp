// General MIDI presets imported from Debian's small GM SoundFont, played by
// the engine and by FluidSynth from the same file: pitch, level over the
// held part, a held note that keeps sounding through its loop, a released
// note that ends within its release time.
#include "import/convert/ImportFile.h"
#include "import/fidelity/Renders.h"
#include "import/fidelity/SignalMeasures.h"
#include "import/soundfont/SoundFontReader.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kovwin::test::fidelity {
namespace {

const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kPitchToleranceCents = 3.0;
constexpr double kLevelToleranceDb = 2.0;
constexpr double kReleaseSlackSeconds = 0.05;
// A note has ended when it is this far below its held level.
constexpr double kEndedDb = 60.0;
// Late levels below this are FluidSynth's note having died out.
constexpr double kAudibleDb = -70.0;
// More than this between the two outputs' levels would be a fault, not a convention.
constexpr double kMostOutputOffsetDb = 6.0;

// A key, and which of its checks apply: what the import does not carry
// (and reports) would make the others fail for a reason that is not ours.
struct KeyCase {
    int key;
    bool pitch = true;
    bool level = true;
};

struct PresetCase {
    const char* what;
    int bank, program;
    Span held; // where pitch and level are measured
    std::vector<KeyCase> keys;
};

struct KeyFacts {
    double releaseSeconds = 0.0;
    double loopEndSeconds = -1.0; // -1: no zone of the key loops
};

// What the source says of the zones a key plays at full velocity.
KeyFacts keyFacts(const importer::ImportSource& source, int key)
{
    KeyFacts facts;
    for (const importer::Region& region : source.instruments.at(0).regions) {
        if (key < region.keyLow || key > region.keyHigh || region.velocityHigh < 127)
            continue;
        facts.releaseSeconds = std::max(facts.releaseSeconds, region.envelope.release);
        if (region.loop == importer::RegionLoop::continuous || region.loop == importer::RegionLoop::sustain) {
            const auto& sample = source.samples.at(static_cast<std::size_t>(region.sample.decoded));
            facts.loopEndSeconds = std::max(facts.loopEndSeconds, static_cast<double>(region.loopEnd) / sample.sampleRate);
        }
    }
    return facts;
}

struct Measured {
    std::string what;
    int key;
    double cents, levelDb, lateDb, peerLateDb, releaseSeconds, endSeconds, loopEndSeconds;
    KeyCase checks;
};

bool soundFontInstalled()
{
    return std::filesystem::exists(kSoundFont);
}

TEST(SoundFontFidelity, PresetsSoundAsFluidSynthPlaysThem)
{
    if (!soundFontInstalled()) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << kSoundFont << " is missing: CI installs timgm6mb-soundfont";
        GTEST_SKIP() << kSoundFont << " is not installed (Debian package timgm6mb-soundfont)";
    }
    // A drum is measured over its first strike. The piano's key 105 sounds
    // above the low-pass its zone sets (not imported), which FluidSynth
    // takes its fundamental down by. The toms sweep their pitch with the
    // modulation envelope (not imported), and so also sound differently
    // through FluidSynth's low-pass. The kicks' sample itself falls in
    // pitch, and the engine's decay curve, which is not FluidSynth's, weighs
    // its low end more: their strongest frequency is no measure of tuning.
    const PresetCase presets[] = {
        {"piano", 0, 0, {0.05, 0.55}, {{21}, {33}, {45}, {57}, {60}, {69}, {81}, {93}, {105, true, false}}},
        {"organ", 0, 19, {0.05, 0.55}, {{36}, {48}, {60}, {72}, {84}, {96}}},
        {"drum kit", 128, 0, {0.01, 0.16}, {{35, false}, {36, false}, {38}, {41, false, false}, {45, false, false}, {48, false, false}, {56}, {60}, {62}}},
    };
    std::vector<Measured> measured;
    TempDirectory folder;
    for (const PresetCase& preset : presets) {
        SCOPED_TRACE(preset.what);
        const Span held = preset.held;
        importer::ImportOptions options;
        options.outFolder = folder.file(preset.what);
        options.presets = {{preset.bank, preset.program}};
        std::filesystem::create_directories(options.outFolder);
        const importer::ImportResult imported = importer::importFile(kSoundFont, options);
        ASSERT_TRUE(imported.ok) << imported.reason;
        ASSERT_EQ(imported.instruments.size(), 1u);
        const importer::ReadResult source = importer::readSoundFont(kSoundFont, options.presets);
        ASSERT_TRUE(source.ok) << source.reason;

        for (const KeyCase& keyCase : preset.keys) {
            SCOPED_TRACE("key " + std::to_string(keyCase.key));
            const KeyFacts facts = keyFacts(source.source, keyCase.key);
            NotePlan plan;
            plan.key = keyCase.key;
            plan.afterSeconds = facts.releaseSeconds + 0.3;
            const NoteRender peer = renderWithPeer(kSoundFont, preset.bank, preset.program, plan);
            const NoteRender ours = renderWithEngine(imported.instruments[0], plan);
            ASSERT_FALSE(peer.left.empty());
            ASSERT_FALSE(ours.left.empty());
            const Span late{plan.heldSeconds - 0.25, plan.heldSeconds};
            const double peerHz = strongestFrequency(peer.left, peer.right, held, kRenderRate, 20.0, 8000.0);
            const double ourHz = strongestFrequency(ours.left, ours.right, held, kRenderRate, peerHz * 0.94, peerHz * 1.06);
            const double peerDb = levelDb(peer.left, peer.right, held, kRenderRate);
            Measured m{preset.what, keyCase.key, 1200.0 * std::log2(ourHz / peerHz),
                levelDb(ours.left, ours.right, held, kRenderRate) - peerDb,
                levelDb(ours.left, ours.right, late, kRenderRate), levelDb(peer.left, peer.right, late, kRenderRate),
                facts.releaseSeconds, lastSoundAfter(ours.left, ours.right, plan.heldSeconds, peerDb - kEndedDb, kRenderRate),
                facts.loopEndSeconds, keyCase};
            measured.push_back(m);
        }
    }

    // The engine's and FluidSynth's output levels differ by a constant of
    // their own (pan law, gain staging): the median difference.
    std::vector<double> levels;
    for (const Measured& m : measured)
        if (m.checks.level)
            levels.push_back(m.levelDb);
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    const double offset = levels[levels.size() / 2];
    std::printf("output level of the engine over FluidSynth's: %+.2f dB\n", offset);
    EXPECT_LT(std::fabs(offset), kMostOutputOffsetDb);

    for (const Measured& m : measured) {
        SCOPED_TRACE(m.what + " key " + std::to_string(m.key));
        std::printf("%-9s key %3d  pitch %+6.2f cents%s  level %+6.2f dB%s  loop ends %.2f s, held 1.75-2 s %+6.1f dB (FluidSynth %+6.1f)  "
                    "release %.3f s, ends after %.3f s\n",
            m.what.c_str(), m.key, m.cents, m.checks.pitch ? "" : " (not checked)", m.levelDb - offset,
            m.checks.level ? "" : " (not checked)", m.loopEndSeconds, m.lateDb, m.peerLateDb, m.releaseSeconds, m.endSeconds);
        if (m.checks.pitch) {
            EXPECT_LT(std::fabs(m.cents), kPitchToleranceCents);
        }
        if (m.checks.level) {
            EXPECT_LT(std::fabs(m.levelDb - offset), kLevelToleranceDb);
        }
        // A loop the note reaches while held keeps it sounding as FluidSynth's.
        if (m.loopEndSeconds > 0.0 && m.loopEndSeconds < 1.5 && m.peerLateDb > kAudibleDb) {
            EXPECT_GT(m.lateDb, m.peerLateDb + offset - kLevelToleranceDb);
        }
        EXPECT_LE(m.endSeconds, m.releaseSeconds + kReleaseSlackSeconds);
    }
}
} // namespace
} // namespace kovwin::test::fidelity
