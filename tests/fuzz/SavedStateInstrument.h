#pragma once

#include "tools/instrument-writer/InstrumentWriter.h"

#include <string>

// The instrument the saved-state fuzzer restores states over, and its seed
// writer saves states of: three groups of two looped ramp zones each, in
// memory, embedded in the file.
inline kovwin::writer::InstrumentSpec savedStateInstrument()
{
    namespace writer = kovwin::writer;
    writer::InstrumentSpec spec;
    spec.embedded = true;
    spec.name = "State";
    spec.settings = writer::defaultInstrumentSettings({ true, false, 4096, 8 });
    for (int g = 0; g < 3; ++g) {
        writer::GroupSpec group;
        group.name = "group " + std::to_string(g);
        group.settings = writer::defaultGroupSettings(g == 0);
        for (int z = 0; z < 2; ++z) {
            writer::ZoneSpec zone;
            zone.samplePath = "ramp " + std::to_string(g * 2 + z);
            zone.settings = writer::defaultZoneSettings();
            zone.settings.keyLow = 48 + 12 * z;
            zone.settings.keyHigh = zone.settings.keyLow + 11;
            zone.settings.loopMode = 2;
            zone.settings.loopStart = 10;
            zone.settings.loopEnd = 200;
            spec.samples[zone.samplePath] = writer::makeRamp(400, 1 + z);
            group.zones.push_back(zone);
        }
        spec.groups.push_back(group);
    }
    return spec;
}
