#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/MZoneSettings.h"

class MInstrument;
class MGroup;

// One sample mapped onto a key and velocity range of a group, with its
// runtime coefficients and sample data. Owned by its group.
class MZone {
public:
    MZone(MInstrument* instrument, const std::string& samplePath, std::FILE* container, std::int64_t offset);
    // Stops every active voice of the instrument first: a voice may be
    // reading this zone's data.
    ~MZone();
    MZone(const MZone&) = delete;
    MZone& operator=(const MZone&) = delete;

    MZoneSettings settings{};
    MInstrument* instrument = nullptr;
    MGroup* group = nullptr;
};
