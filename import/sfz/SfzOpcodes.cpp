/*
 * Checks one SFZ opcode and its value against a fixed table and yields a typed SfzSetting.
 * parseSetting finds the name's row by a linear, case-sensitive search and then reads the value
 * according to the row's kind. Integers and notes outside their range are refused, while reals are
 * clamped and the clamp is reported. Keywords become RegionLoop or RegionTrigger codes. Unknown
 * names and keywords go to the report's unsupported counts; bad values become warning lines.
 */
#include "import/sfz/SfzOpcodes.h"

#include "import/model/ImportedInstrument.h"
#include "import/sfz/SfzPaths.h"
#include "import/sfz/SfzValues.h"

#include <algorithm>
#include <cmath>

namespace kovwin::importer::sfz {
namespace {

// Refusing drops the setting, so an earlier level's value still applies; clamping keeps the opcode
// with its nearest allowed value.
enum class ValueKind {
    text,
    note,        // a note number or name; outside 0..127 refused
    integer,     // a whole number; outside its range refused
    real,        // a number; outside its range clamped, with a report line
    keycenter,   // a note, or "sample"
    loopMode,
    trigger,
};

struct OpcodeRow {
    const char* name;
    SfzOpcode opcode;
    ValueKind kind;
    double low = 0.0;
    double high = 0.0;
};

// Sample positions are frames of a file; no sample is longer than this.
constexpr double kMaxFrame = 4294967295.0;
// Envelope stage times in seconds are clamped to at most 100.
constexpr double kMaxSeconds = 100.0;
// The largest int, so group and off_by values survive the builder's clamp to int unchanged.
constexpr double kMaxGroup = 2147483647.0;
constexpr int kMaxSequence = 100;
constexpr int kMaxPolyphony = 1024;

// loop_start/loopstart and loop_end/loopend are spellings of the same opcode. low and high are
// read only for integer and real rows.
const OpcodeRow kOpcodes[] = {
    { "sample", SfzOpcode::sample, ValueKind::text },
    { "default_path", SfzOpcode::defaultPath, ValueKind::text },
    { "lokey", SfzOpcode::loKey, ValueKind::note },
    { "hikey", SfzOpcode::hiKey, ValueKind::note },
    { "key", SfzOpcode::key, ValueKind::note },
    { "lovel", SfzOpcode::loVelocity, ValueKind::integer, 0, 127 },
    { "hivel", SfzOpcode::hiVelocity, ValueKind::integer, 0, 127 },
    { "pitch_keycenter", SfzOpcode::pitchKeycenter, ValueKind::keycenter },
    { "tune", SfzOpcode::tune, ValueKind::real, -9600, 9600 },
    { "transpose", SfzOpcode::transpose, ValueKind::integer, -127, 127 },
    { "volume", SfzOpcode::volume, ValueKind::real, -144, 24 },
    { "pan", SfzOpcode::pan, ValueKind::real, -100, 100 },
    { "amp_veltrack", SfzOpcode::ampVelocityTrack, ValueKind::real, -100, 100 },
    { "offset", SfzOpcode::offset, ValueKind::integer, 0, kMaxFrame },
    { "end", SfzOpcode::end, ValueKind::integer, -1, kMaxFrame },
    { "loop_mode", SfzOpcode::loopMode, ValueKind::loopMode },
    { "loop_start", SfzOpcode::loopStart, ValueKind::integer, 0, kMaxFrame },
    { "loopstart", SfzOpcode::loopStart, ValueKind::integer, 0, kMaxFrame },
    { "loop_end", SfzOpcode::loopEnd, ValueKind::integer, 0, kMaxFrame },
    { "loopend", SfzOpcode::loopEnd, ValueKind::integer, 0, kMaxFrame },
    { "trigger", SfzOpcode::trigger, ValueKind::trigger },
    { "group", SfzOpcode::group, ValueKind::integer, -kMaxGroup, kMaxGroup },
    { "off_by", SfzOpcode::offBy, ValueKind::integer, -kMaxGroup, kMaxGroup },
    { "seq_length", SfzOpcode::sequenceLength, ValueKind::integer, 1, kMaxSequence },
    { "seq_position", SfzOpcode::sequencePosition, ValueKind::integer, 1, kMaxSequence },
    { "lorand", SfzOpcode::loRandom, ValueKind::real, 0, 1 },
    { "hirand", SfzOpcode::hiRandom, ValueKind::real, 0, 1 },
    { "ampeg_delay", SfzOpcode::ampegDelay, ValueKind::real, 0, kMaxSeconds },
    { "ampeg_attack", SfzOpcode::ampegAttack, ValueKind::real, 0, kMaxSeconds },
    { "ampeg_hold", SfzOpcode::ampegHold, ValueKind::real, 0, kMaxSeconds },
    { "ampeg_decay", SfzOpcode::ampegDecay, ValueKind::real, 0, kMaxSeconds },
    { "ampeg_sustain", SfzOpcode::ampegSustain, ValueKind::real, 0, 100 },
    { "ampeg_release", SfzOpcode::ampegRelease, ValueKind::real, 0, kMaxSeconds },
    { "sw_lokey", SfzOpcode::switchLoKey, ValueKind::note },
    { "sw_hikey", SfzOpcode::switchHiKey, ValueKind::note },
    { "sw_last", SfzOpcode::switchLast, ValueKind::note },
    { "sw_default", SfzOpcode::switchDefault, ValueKind::note },
    { "polyphony", SfzOpcode::polyphony, ValueKind::integer, 1, kMaxPolyphony },
};

struct Keyword {
    const char* name;
    int code;
};

// sampleDefault is never produced here; a Region keeps it only when no loop_mode applies.
const Keyword kLoopModes[] = {
    { "no_loop", static_cast<int>(RegionLoop::none) },
    { "one_shot", static_cast<int>(RegionLoop::oneShot) },
    { "loop_continuous", static_cast<int>(RegionLoop::continuous) },
    { "loop_sustain", static_cast<int>(RegionLoop::sustain) },
};

const Keyword kTriggers[] = {
    { "attack", static_cast<int>(RegionTrigger::attack) },
    { "release", static_cast<int>(RegionTrigger::release) },
};

// Exact, case-sensitive match: "One_Shot" finds nothing and is counted as unsupported.
template <std::size_t count>
std::optional<int> findKeyword(const Keyword (&keywords)[count], std::string_view value)
{
    for (const Keyword& keyword : keywords) {
        if (value == keyword.name)
            return keyword.code;
    }
    return std::nullopt;
}

std::string shown(std::string_view text)
{
    constexpr std::size_t kShownBytes = 40;
    // The value is cut to 40 bytes before the UTF-8 repair, so a long value cannot swell a report
    // line. A cut through a multi-byte character becomes '?', and "…" marks that bytes were
    // dropped.
    return toValidUtf8(std::string(text.substr(0, kShownBytes))) + (text.size() > kShownBytes ? "…" : "");
}

} // namespace

std::optional<SfzSetting> parseSetting(std::string_view name, std::string_view value, BoundedReport& report)
{
    const auto row = std::find_if(std::begin(kOpcodes), std::end(kOpcodes),
        [&](const OpcodeRow& candidate) { return name == candidate.name; });
    if (row == std::end(kOpcodes)) {
        report.unsupported(toValidUtf8(std::string(name)));
        return std::nullopt;
    }
    SfzSetting setting;
    setting.opcode = row->opcode;
    const auto refuse = [&] {
        report.warn(std::string(row->name) + "=" + shown(value) + " is not a valid value and was ignored");
        return std::nullopt;
    };
    switch (row->kind) {
    case ValueKind::text:
        setting.text = std::string(value);
        return setting;
    case ValueKind::keycenter:
        // "sample" maps to -1, outside every note, so the builder can tell it from a real key; any
        // other value falls through to the note reading.
        if (value == "sample") {
            setting.number = kKeycenterFromSample;
            return setting;
        }
        [[fallthrough]];
    case ValueKind::note: {
        const auto note = parseNote(value);
        if (!note)
            return refuse();
        setting.number = *note;
        return setting;
    }
    case ValueKind::integer: {
        const auto number = parseNumber(value);
        // The range check comes before truncation, so hivel=127.5 is refused while hivel=12.7
        // passes and becomes 12.
        if (!number || *number < row->low || *number > row->high)
            return refuse();
        setting.number = std::trunc(*number);
        return setting;
    }
    case ValueKind::real: {
        const auto number = parseNumber(value);
        if (!number)
            return refuse();
        // volume=30 becomes 24, with the line "volume=30 is out of range; 24.000000 is used",
        // since std::to_string prints six decimals.
        setting.number = std::clamp(*number, row->low, row->high);
        if (setting.number != *number)
            report.warn(std::string(row->name) + "=" + shown(value) + " is out of range; "
                + std::to_string(setting.number) + " is used");
        return setting;
    }
    case ValueKind::loopMode:
    case ValueKind::trigger: {
        const auto code = row->kind == ValueKind::loopMode ? findKeyword(kLoopModes, value) : findKeyword(kTriggers, value);
        if (!code) {
            // Counted as "loop_mode=xyz", so each distinct unsupported keyword gets its own entry,
            // within BoundedReport's limit on names.
            report.unsupported(std::string(row->name) + "=" + shown(value));
            return std::nullopt;
        }
        setting.number = *code;
        return setting;
    }
    }
    // Every kind returns above; this return only gives the function a value on every path.
    return std::nullopt;
}

} // namespace kovwin::importer::sfz
