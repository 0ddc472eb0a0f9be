#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace kovwin::writer {

// The three fixed-layout records of an instrument file, as raw bytes. The
// writer does not depend on the engine: callers that hold an engine record
// copy it in with fromRecord, and the helpers below fill the fields a writer
// usually sets by their byte offsets.
using InstrumentSettingsBytes = std::array<std::uint8_t, 592>;
using GroupSettingsBytes = std::array<std::uint8_t, 580>;
using ZoneSettingsBytes = std::array<std::uint8_t, 608>;

template <typename Bytes, typename Record>
Bytes fromRecord(const Record& record)
{
    static_assert(sizeof(Record) == sizeof(Bytes), "record size differs from the file layout");
    Bytes bytes {};
    std::memcpy(bytes.data(), &record, sizeof bytes);
    return bytes;
}

// Byte offsets of the instrument settings fields the writer needs.
namespace instrument_field {
constexpr int preloadFrames = 0;
constexpr int storedPreloadFrames = 4;
constexpr int sixteenBitSamples = 8;
constexpr int storedSixteenBitSamples = 12;
constexpr int diskStreaming = 16;
constexpr int storedDiskStreaming = 20;
constexpr int polyphony = 24;
constexpr int storedPolyphony = 28;
constexpr int interpolation = 32;
constexpr int volume = 48;
constexpr int lfoTarget = 60;
constexpr int backgroundColour = 100;
} // namespace instrument_field

namespace group_field {
constexpr int triggerController = 12;
constexpr int keyHigh = 52;
constexpr int velocityHigh = 56;
constexpr int attackScale = 32;
constexpr int active = 88;
} // namespace group_field

// What an instrument stores about how its samples are held and played.
struct SampleFormat {
    bool sixteenBit = true;
    bool streaming = false;
    std::int32_t preloadFrames = 44100;
    std::int32_t polyphony = 32;
};

// The settings of a new engine, with the stored and active pairs set from format.
InstrumentSettingsBytes defaultInstrumentSettings(const SampleFormat& format = {});
// The settings of a new group; active sets the stored active flag.
GroupSettingsBytes defaultGroupSettings(bool active = false);

// A zone's mapping and playback fields; the rest of the record stays zero.
struct ZoneMapping {
    std::int32_t rootKey = 60;
    std::int32_t keyLow = 0;
    std::int32_t keyHigh = 127;
    std::int32_t velocityLow = 0;
    std::int32_t velocityHigh = 127;
    std::int32_t loopMode = 0; // 0 none, 1 one-shot, 2 loop
    std::uint64_t start = 0;
    std::uint64_t end = ~std::uint64_t { 0 }; // past the sample: the loader fits it
    std::uint64_t loopStart = 0;
    std::uint64_t loopEnd = 0;
    float volumeDb = 0.0f;
    float pan = 0.0f;
    float attackMs = 0.0f;
    float decayMs = 0.0f;
    float sustainDb = 0.0f;
    float releaseMs = 100.0f;
    float fineTuneCents = 0.0f;
    bool fixedPitch = false;
    bool ignoreVelocity = false;
};

ZoneSettingsBytes zoneSettings(const ZoneMapping& mapping);

std::int32_t readInt32(const std::uint8_t* at);

} // namespace kovwin::writer
