#include "import/soundfont/ZoneMapping.h"

#include <algorithm>
#include <cmath>

namespace kovwin::importer::soundfont {
namespace {

// The format's bounds on each value; outside them a player clamps.
constexpr int kMinTimecents = -12000;
constexpr int kMaxDelayOrHold = 5000;    // about 18 s
constexpr int kMaxAttackDecayRelease = 8000; // about 100 s
constexpr int kMaxAttenuation = 1440;    // 144 dB
constexpr int kPanHalfRange = 500;       // 50 % left or right
constexpr int kMaxScaleTuning = 1200;
constexpr int kCoarseOffsetUnit = 32768; // the coarse offsets count 32768 points
constexpr int kKeys = 128;
constexpr int kUnpitchedRoot = 60;       // the format's root for a sample without pitch

enum SampleMode { noLoop = 0, loopContinuous = 1, loopUntilRelease = 3 };

int value(const GeneratorValues& values, Generator g) { return values[static_cast<std::size_t>(g)]; }

std::int64_t offset(const GeneratorValues& values, Generator fine, Generator coarse)
{
    return value(values, fine) + static_cast<std::int64_t>(kCoarseOffsetUnit) * value(values, coarse);
}

double seconds(const GeneratorValues& values, Generator g, int maximum)
{
    return timecentsToSeconds(std::clamp(value(values, g), kMinTimecents, maximum));
}

// A delay or hold at the format's floor (its default) is none at all; the
// floor's millisecond matters only to the ramps of attack, decay and release.
double secondsOrNone(const GeneratorValues& values, Generator g, int maximum)
{
    return value(values, g) <= kMinTimecents ? 0.0 : seconds(values, g, maximum);
}

RegionLoop loopMode(int sampleModes)
{
    switch (sampleModes & 3) {
    case loopContinuous: return RegionLoop::continuous;
    case loopUntilRelease: return RegionLoop::sustain;
    default: return RegionLoop::none;
    }
}

} // namespace

// The format states initial attenuation in centibels, 0.1 dB each, but the
// SoundFonts in use are voiced for players that apply 0.4 of it, FluidSynth
// among them: at the full 0.1 dB the presets of a General MIDI SoundFont
// played 8 dB apart from one another against FluidSynth, at 0.04 dB within
// 2 dB of one level.
const double kAttenuationDbPerCentibel = 0.04;

double timecentsToSeconds(int timecents) { return std::exp2(timecents / 1200.0); }

// The format's decay time is that of a fall from full level to 100 dB down,
// at which rate the level falls until it meets the sustain level.
constexpr double kDecayFallDb = 100.0;

double centibelsToLevel(int centibels) { return std::pow(10.0, -centibels / 200.0); }

bool sampleLoop(const SampleHeader& sample, std::int64_t& start, std::int64_t& end)
{
    start = static_cast<std::int64_t>(sample.loopStart) - sample.start;
    end = static_cast<std::int64_t>(sample.loopEnd) - sample.start;
    return start >= 0 && start < end && sample.loopEnd <= sample.end;
}

Region mapZone(const GeneratorValues& values, const SampleHeader& sample, std::int64_t frames, MappingRemarks& remarks)
{
    Region region;
    const int overridingRoot = value(values, Generator::overridingRootKey);
    region.rootKey = overridingRoot >= 0 && overridingRoot < kKeys ? overridingRoot
        : sample.originalPitch < kKeys                             ? sample.originalPitch
                                                                   : kUnpitchedRoot;
    region.tuneCents = 100.0 * value(values, Generator::coarseTune) + value(values, Generator::fineTune) + sample.pitchCorrection;
    region.keyTrackCents = std::clamp(value(values, Generator::scaleTuning), 0, kMaxScaleTuning);
    region.volumeDb = -kAttenuationDbPerCentibel * std::clamp(value(values, Generator::initialAttenuation), 0, kMaxAttenuation);
    region.pan = std::clamp(value(values, Generator::pan), -kPanHalfRange, kPanHalfRange) / double(kPanHalfRange);

    AmpEnvelope& envelope = region.envelope;
    envelope.delay = secondsOrNone(values, Generator::delayVolEnv, kMaxDelayOrHold);
    envelope.attack = seconds(values, Generator::attackVolEnv, kMaxAttackDecayRelease);
    envelope.hold = secondsOrNone(values, Generator::holdVolEnv, kMaxDelayOrHold);
    envelope.decay = seconds(values, Generator::decayVolEnv, kMaxAttackDecayRelease);
    envelope.decayFallDb = kDecayFallDb;
    envelope.sustain = centibelsToLevel(std::clamp(value(values, Generator::sustainVolEnv), 0, kMaxAttenuation));
    envelope.release = seconds(values, Generator::releaseVolEnv, kMaxAttackDecayRelease);

    const int exclusiveClass = value(values, Generator::exclusiveClass);
    region.chokeGroup = region.offBy = exclusiveClass > 0 ? exclusiveClass : 0;

    region.offset = std::clamp<std::int64_t>(offset(values, Generator::startAddrsOffset, Generator::startAddrsCoarseOffset), 0, frames - 1);
    region.end = std::clamp<std::int64_t>(frames + offset(values, Generator::endAddrsOffset, Generator::endAddrsCoarseOffset),
        region.offset + 1, frames);

    region.loop = loopMode(value(values, Generator::sampleModes));
    if (region.loop == RegionLoop::none)
        return region;
    std::int64_t loopStart = static_cast<std::int64_t>(sample.loopStart) - sample.start
        + offset(values, Generator::startloopAddrsOffset, Generator::startloopAddrsCoarseOffset);
    std::int64_t loopEnd = static_cast<std::int64_t>(sample.loopEnd) - sample.start
        + offset(values, Generator::endloopAddrsOffset, Generator::endloopAddrsCoarseOffset);
    const std::int64_t clampedStart = std::clamp<std::int64_t>(loopStart, 0, region.end);
    const std::int64_t clampedEnd = std::clamp<std::int64_t>(loopEnd, 0, region.end);
    if (clampedEnd <= clampedStart) {
        remarks.loopDropped = true;
        region.loop = RegionLoop::none;
        return region;
    }
    remarks.loopClamped = clampedStart != loopStart || clampedEnd != loopEnd;
    region.loopStart = clampedStart;
    region.loopEnd = clampedEnd;
    return region;
}

} // namespace kovwin::importer::soundfont
