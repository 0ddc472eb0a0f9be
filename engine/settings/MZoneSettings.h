#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/settings/SettingsCode.h"

// MZoneSettings::loopMode.
enum class LoopMode : std::int32_t {
    none = 0,
    oneShot = 1,  // a note-off leaves the voice playing
    loop = 2,     // repeats loopStart .. loopEnd
};

// A zone's persisted block: 608 little-endian bytes, laid out exactly as in
// the instrument file. Plain data; MZone holds it with its runtime state.
struct MZoneSettings {
    std::int32_t rootKey;          // note at which the sample sounds at its own pitch
    std::int32_t keyLow;
    std::int32_t keyHigh;
    std::int32_t velocityHigh;
    std::int32_t velocityLow;
    std::int32_t loopMode;         // LoopMode
    std::uint64_t start;           // frames
    std::uint64_t end;
    std::uint64_t loopStart;
    std::uint64_t loopEnd;
    float volume;                  // dB
    float pan;                     // -1 .. +1
    float attack;                  // ms
    float decay;                   // ms
    float sustain;                 // dB
    float release;                 // ms
    float fineTune;                // cents
    std::int32_t fixedPitch;
    std::int32_t ignoreVelocity;
    std::int32_t chokeGroup;
    std::int32_t loopCrossfade;
    std::uint8_t reserved[508];    // kept, never interpreted

    // A zone's release until its stored settings say otherwise.
    static constexpr float kDefaultReleaseMs = 100.0f;
};

static_assert(std::is_trivially_copyable<MZoneSettings>::value, "zone settings are copied as raw bytes");
static_assert(std::is_standard_layout<MZoneSettings>::value, "zone settings have a fixed layout");
static_assert(sizeof(MZoneSettings) == 608, "the zone settings block is 608 bytes");
static_assert(offsetof(MZoneSettings, start) == 24, "start lies at byte 24");
static_assert(offsetof(MZoneSettings, volume) == 56, "volume lies at byte 56");
static_assert(offsetof(MZoneSettings, fineTune) == 80, "fineTune lies at byte 80");
static_assert(offsetof(MZoneSettings, loopCrossfade) == 96, "loopCrossfade lies at byte 96");
static_assert(offsetof(MZoneSettings, reserved) == 100, "reserved lies at byte 100");
