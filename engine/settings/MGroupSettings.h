#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/settings/SettingsCode.h"

// MGroupSettings::triggerType: how a group becomes active. Unknown values
// behave as manual.
enum class TriggerType : std::int32_t {
    always = 0,
    midiChannel = 1,
    keySwitch = 2,
    controllerRange = 3,
    program = 4,
    manual = 5,
};

// MGroupSettings::playMode: which zones of a key/velocity cell a note starts.
// Negative values behave as round robin, values above total random as it.
enum class PlayMode : std::int32_t {
    stack = 0,        // every zone of the cell
    roundRobin = 1,
    randomRobin = 2,  // random, never the previous position twice
    totalRandom = 3,
};

// A group's persisted block: 145 little-endian 32-bit fields, stored raw in
// the instrument file and the saved host state. It is the first member of
// MGroup, so the first 580 bytes of a group are this record. Plain data.
struct MGroupSettings {
    std::int32_t triggerType;        // TriggerType
    std::int32_t triggerChannel;     // 0 .. 15
    std::int32_t triggerKey;         // 0 .. 127
    std::int32_t triggerController;  // 0 .. 127
    std::int32_t triggerMin;
    std::int32_t triggerMax;
    std::int32_t triggerProgram;
    std::int32_t playMode;           // PlayMode
    float attackScale;
    float decayScale;
    float sustainScale;
    float releaseScale;
    std::int32_t keyLow;
    std::int32_t keyHigh;
    std::int32_t velocityHigh;
    std::int32_t velocityLow;
    std::int32_t releaseTrigger;     // flag: zones start at note-off
    float releaseTriggerDecay;       // ms
    float volume;                    // dB added to every zone
    std::int32_t muted;
    std::int32_t output;             // output pair 0 .. 15
    float pan;                       // added to every zone's pan
    std::int32_t active;             // mirrors membership of the engine's active groups
    float tune;                      // semitones
    std::uint8_t reservedTail[484];  // fields 24 to 144: kept, never interpreted

    // A new group's record: zero apart from the values a group starts with.
    static MGroupSettings defaults()
    {
        MGroupSettings s{};
        s.triggerController = 1;
        s.attackScale = 1.0f;
        s.decayScale = 1.0f;
        s.sustainScale = 1.0f;
        s.releaseScale = 1.0f;
        s.keyHigh = 127;
        s.velocityHigh = 127;
        return s;
    }
};

// A stored record's active flag asks for the group to be activated; the
// live flag only mirrors membership, so it is cleared here and set again by
// the activation. Files and saved states read it the same way.
inline bool takeActivationRequest(MGroupSettings& stored)
{
    const bool requested = stored.active == 1;
    stored.active = 0;
    return requested;
}

static_assert(sizeof(float) == 4, "group settings fields are 32-bit");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "group settings are little-endian in memory and on disk");
static_assert(std::is_trivially_copyable<MGroupSettings>::value, "group settings are copied as raw bytes");
static_assert(std::is_standard_layout<MGroupSettings>::value, "group settings have a fixed layout");
static_assert(sizeof(MGroupSettings) == 580, "the group settings block is 580 bytes");

#define KOVWIN_GROUP_OFFSET(field, offset) \
    static_assert(offsetof(MGroupSettings, field) == (offset), #field " lies at byte " #offset)
KOVWIN_GROUP_OFFSET(triggerType, 0);
KOVWIN_GROUP_OFFSET(triggerChannel, 4);
KOVWIN_GROUP_OFFSET(triggerKey, 8);
KOVWIN_GROUP_OFFSET(triggerController, 12);
KOVWIN_GROUP_OFFSET(triggerMin, 16);
KOVWIN_GROUP_OFFSET(triggerMax, 20);
KOVWIN_GROUP_OFFSET(triggerProgram, 24);
KOVWIN_GROUP_OFFSET(playMode, 28);
KOVWIN_GROUP_OFFSET(attackScale, 32);
KOVWIN_GROUP_OFFSET(decayScale, 36);
KOVWIN_GROUP_OFFSET(sustainScale, 40);
KOVWIN_GROUP_OFFSET(releaseScale, 44);
KOVWIN_GROUP_OFFSET(keyLow, 48);
KOVWIN_GROUP_OFFSET(keyHigh, 52);
KOVWIN_GROUP_OFFSET(velocityHigh, 56);
KOVWIN_GROUP_OFFSET(velocityLow, 60);
KOVWIN_GROUP_OFFSET(releaseTrigger, 64);
KOVWIN_GROUP_OFFSET(releaseTriggerDecay, 68);
KOVWIN_GROUP_OFFSET(volume, 72);
KOVWIN_GROUP_OFFSET(muted, 76);
KOVWIN_GROUP_OFFSET(output, 80);
KOVWIN_GROUP_OFFSET(pan, 84);
KOVWIN_GROUP_OFFSET(active, 88);
KOVWIN_GROUP_OFFSET(tune, 92);
KOVWIN_GROUP_OFFSET(reservedTail, 96);
#undef KOVWIN_GROUP_OFFSET
