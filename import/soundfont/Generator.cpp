/*
 * Gives per-operator facts about SoundFont generators: a name table indexed by operator number,
 * with nullptr for the unnamed slots, a default for each operator, and two filters.
 * allowedInPreset refuses the sample offsets, the listed per-sample operators and any unnamed
 * operator. generatorSupported lists the operators the reader carries into an instrument.
 */
#include "import/soundfont/Generator.h"

#include <array>

namespace kovwin::importer::soundfont {
namespace {

// Envelope and LFO times of -12000 timecents: about a millisecond.
constexpr std::int16_t kShortestTimecents = -12000;
// The format's default cut-off, treated here as an open filter.
constexpr std::int16_t kFilterOpenCents = 13500;
// A range packs its low key in the low byte and its high key in the high byte, so 127 << 8 is
// 0..127.
constexpr std::int16_t kFullRange = 127 << 8; // low 0, high 127

// Indexed by operator number. nullptr marks operators 14, 18 to 20, 42, 49, 55, 59 and 60, which
// have no name.
constexpr std::array<const char*, kGeneratorCount> kNames = {
    "startAddrsOffset", "endAddrsOffset", "startloopAddrsOffset", "endloopAddrsOffset",
    "startAddrsCoarseOffset", "modLfoToPitch", "vibLfoToPitch", "modEnvToPitch",
    "initialFilterFc", "initialFilterQ", "modLfoToFilterFc", "modEnvToFilterFc",
    "endAddrsCoarseOffset", "modLfoToVolume", nullptr, "chorusEffectsSend",
    "reverbEffectsSend", "pan", nullptr, nullptr,
    nullptr, "delayModLFO", "freqModLFO", "delayVibLFO",
    "freqVibLFO", "delayModEnv", "attackModEnv", "holdModEnv",
    "decayModEnv", "sustainModEnv", "releaseModEnv", "keynumToModEnvHold",
    "keynumToModEnvDecay", "delayVolEnv", "attackVolEnv", "holdVolEnv",
    "decayVolEnv", "sustainVolEnv", "releaseVolEnv", "keynumToVolEnvHold",
    "keynumToVolEnvDecay", "instrument", nullptr, "keyRange",
    "velRange", "startloopAddrsCoarseOffset", "keynum", "velocity",
    "initialAttenuation", nullptr, "endloopAddrsCoarseOffset", "coarseTune",
    "fineTune", "sampleID", "sampleModes", nullptr,
    "scaleTuning", "exclusiveClass", "overridingRootKey", nullptr,
    nullptr,
};

// Keeps generatorName from indexing outside the table for negative or too-large operators read
// from a file.
bool inRange(int op) { return op >= 0 && op < kGeneratorCount; }

} // namespace

const char* generatorName(int op) { return inRange(op) ? kNames[static_cast<std::size_t>(op)] : nullptr; }

std::int16_t generatorDefault(int op)
{
    // Anything without a case, unnamed operators included, defaults to 0.
    switch (static_cast<Generator>(op)) {
    case Generator::initialFilterFc: return kFilterOpenCents;
    case Generator::delayModLFO:
    case Generator::delayVibLFO:
    case Generator::delayModEnv:
    case Generator::attackModEnv:
    case Generator::holdModEnv:
    case Generator::decayModEnv:
    case Generator::releaseModEnv:
    case Generator::delayVolEnv:
    case Generator::attackVolEnv:
    case Generator::holdVolEnv:
    case Generator::decayVolEnv:
    // Example: -12000 timecents is 2^(-12000 / 1200) = 2^-10 seconds, about 1 ms.
    case Generator::releaseVolEnv: return kShortestTimecents;
    case Generator::keyRange:
    case Generator::velRange: return kFullRange;
    case Generator::keynum:
    case Generator::velocity:
    // -1 marks that the zone sets no override.
    case Generator::overridingRootKey: return -1;
    // 100 cents per key, that is ordinary keyboard tuning.
    case Generator::scaleTuning: return 100;
    default: return 0;
    }
}

namespace {

// The offsets into a sample's frames, fine and coarse.
bool isSampleAddressOffset(int op)
{
    switch (static_cast<Generator>(op)) {
    case Generator::startAddrsOffset:
    case Generator::endAddrsOffset:
    case Generator::startloopAddrsOffset:
    case Generator::endloopAddrsOffset:
    case Generator::startAddrsCoarseOffset:
    case Generator::endAddrsCoarseOffset:
    case Generator::startloopAddrsCoarseOffset:
    case Generator::endloopAddrsCoarseOffset:
        return true;
    default: return false;
    }
}

} // namespace

bool allowedInPreset(int op)
{
    if (isSampleAddressOffset(op))
        return false;
    switch (static_cast<Generator>(op)) {
    case Generator::keynum:
    case Generator::velocity:
    case Generator::sampleID:
    case Generator::sampleModes:
    case Generator::exclusiveClass:
    case Generator::overridingRootKey: return false;
    // Anything else is allowed only if it has a name, so reserved and unused operators are refused
    // too.
    default: return generatorName(op) != nullptr;
    }
}

bool generatorSupported(int op)
{
    // The sample offsets count as supported here, even though a preset zone may not set them.
    if (isSampleAddressOffset(op))
        return true;
    switch (static_cast<Generator>(op)) {
    case Generator::pan:
    case Generator::delayVolEnv:
    case Generator::attackVolEnv:
    case Generator::holdVolEnv:
    case Generator::decayVolEnv:
    case Generator::sustainVolEnv:
    case Generator::releaseVolEnv:
    case Generator::instrument:
    case Generator::keyRange:
    case Generator::velRange:
    case Generator::initialAttenuation:
    case Generator::coarseTune:
    case Generator::fineTune:
    case Generator::sampleID:
    case Generator::sampleModes:
    case Generator::scaleTuning:
    case Generator::exclusiveClass:
    case Generator::overridingRootKey: return true;
    // Modulation envelopes, LFOs, the filter, effect sends, keynum, velocity and the key-number
    // scaling operators all end up here.
    default: return false;
    }
}

} // namespace kovwin::importer::soundfont
