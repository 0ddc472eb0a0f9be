#pragma once

#include "engine/settings/MGroupSettings.h"
#include "engine/settings/MInstrumentSettings.h"
#include "engine/settings/MZoneSettings.h"

#include <cstdint>

namespace kovwin::writer {

// The three fixed-layout records of an instrument file are the engine's own
// settings records, written as their bytes.

// What an instrument stores about how its samples are held and played.
struct SampleFormat {
    bool sixteenBit = true;
    bool streaming = false;
    std::int32_t preloadFrames = MInstrumentSettings::defaults().preloadFrames;
    std::int32_t polyphony = MInstrumentSettings::defaults().polyphony;
};

// The settings of a new engine, with the stored and active pairs set from format.
MInstrumentSettings defaultInstrumentSettings(const SampleFormat& format = {});
// The settings of a new group; active sets the stored active flag.
MGroupSettings defaultGroupSettings(bool active = false);
// A zone over every key and velocity at root key 60, with no loop and the
// engine's default release; its end lies past any sample, so the loader fits
// it to the sample's last frame.
MZoneSettings defaultZoneSettings();

} // namespace kovwin::writer
