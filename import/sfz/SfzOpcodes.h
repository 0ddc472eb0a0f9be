#pragma once

#include "import/sfz/BoundedReport.h"

#include <optional>
#include <string>
#include <string_view>

namespace kovwin::importer::sfz {

// The opcodes the import maps onto an instrument; every other one is counted
// as unsupported.
enum class SfzOpcode {
    sample, defaultPath,
    loKey, hiKey, key, loVelocity, hiVelocity, pitchKeycenter,
    tune, transpose, volume, pan, ampVelocityTrack,
    offset, end, loopMode, loopStart, loopEnd,
    trigger, group, offBy, sequenceLength, sequencePosition, loRandom, hiRandom,
    ampegDelay, ampegAttack, ampegHold, ampegDecay, ampegSustain, ampegRelease,
    switchLoKey, switchHiKey, switchLast, switchDefault,
    polyphony,
};

// pitch_keycenter=sample: the root key the sample file names.
constexpr double kKeycenterFromSample = -1.0;

// One opcode's value, checked: numbers are in the opcode's own units
// (clamped into its range where the source may overshoot), keywords are the
// codes of RegionLoop or RegionTrigger, text is the raw bytes.
struct SfzSetting {
    SfzOpcode opcode = SfzOpcode::sample;
    double number = 0.0;
    std::string text;
};

// The opcode name's setting, or nothing: an unknown name or an unsupported
// keyword is counted in the report by name; a value that is not a valid
// one is a report line.
std::optional<SfzSetting> parseSetting(std::string_view name, std::string_view value, BoundedReport& report);

} // namespace kovwin::importer::sfz
