#pragma once

#include <cstdint>

// The SoundFont's generator operators, their names (as the report shows
// them), their defaults and whether a preset zone may set them.
namespace kovwin::importer::soundfont {

enum class Generator : std::uint16_t {
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    modLfoToPitch = 5,
    vibLfoToPitch = 6,
    modEnvToPitch = 7,
    initialFilterFc = 8,
    initialFilterQ = 9,
    modLfoToFilterFc = 10,
    modEnvToFilterFc = 11,
    endAddrsCoarseOffset = 12,
    modLfoToVolume = 13,
    chorusEffectsSend = 15,
    reverbEffectsSend = 16,
    pan = 17,
    delayModLFO = 21,
    freqModLFO = 22,
    delayVibLFO = 23,
    freqVibLFO = 24,
    delayModEnv = 25,
    attackModEnv = 26,
    holdModEnv = 27,
    decayModEnv = 28,
    sustainModEnv = 29,
    releaseModEnv = 30,
    keynumToModEnvHold = 31,
    keynumToModEnvDecay = 32,
    delayVolEnv = 33,
    attackVolEnv = 34,
    holdVolEnv = 35,
    decayVolEnv = 36,
    sustainVolEnv = 37,
    releaseVolEnv = 38,
    keynumToVolEnvHold = 39,
    keynumToVolEnvDecay = 40,
    instrument = 41,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
    keynum = 46,
    velocity = 47,
    initialAttenuation = 48,
    endloopAddrsCoarseOffset = 50,
    coarseTune = 51,
    fineTune = 52,
    sampleID = 53,
    sampleModes = 54,
    scaleTuning = 56,
    exclusiveClass = 57,
    overridingRootKey = 58,
};

// Operators 0 .. kGeneratorCount - 1 exist; higher ones are ignored, as the
// format asks of readers meeting a later version's generators.
constexpr int kGeneratorCount = 61;

// The operator's name, or nullptr for the unused and reserved ones.
const char* generatorName(int op);

// The value a zone has when neither it nor its global zone sets the operator.
std::int16_t generatorDefault(int op);

// Whether a preset zone may set the operator (sample offsets, modes, key
// and velocity overrides, exclusive class and root key may not).
bool allowedInPreset(int op);

// Whether the reader turns the operator into something an instrument holds.
bool generatorSupported(int op);

} // namespace kovwin::importer::soundfont
