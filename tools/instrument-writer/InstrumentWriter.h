#pragma once

#include "tools/instrument-writer/SettingsRecords.h"
#include "tools/instrument-writer/Tones.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kovwin::writer {

struct ZoneSpec {
    // The stored sample path: a WAV path (absolute or relative to the
    // instrument's folder, in the file's own backslash form if wished) or, in
    // an embedded file, the key of the zone's sample block.
    std::string samplePath;
    MZoneSettings settings = defaultZoneSettings();
};

struct GroupSpec {
    std::string name = "Group";
    MGroupSettings settings = defaultGroupSettings();
    std::vector<ZoneSpec> zones;
};

struct InstrumentSpec {
    std::int32_t version = 200;
    bool embedded = false;
    std::string name = "Untitled";
    std::string author;
    MInstrumentSettings settings = defaultInstrumentSettings();
    std::string info;
    std::vector<std::uint8_t> image;
    std::string layout;
    std::vector<std::string> list;
    std::vector<GroupSpec> groups;
    // Embedded files: the sample of each sample path. The first zone that
    // names a path carries its block; later zones with the same path share it.
    std::map<std::string, SampleData> samples;
    // 0: the block format follows the stored sixteen-bit flag (2 or 4 bytes
    // per value); anything else is written as the format field as it is.
    std::int32_t blockFormatOverride = 0;
};

// An encoded file and where its counted fields sit, so that tests can make
// malformed variants by patching bytes.
struct EncodedInstrument {
    std::vector<std::uint8_t> bytes;
    std::size_t versionOffset = 4;
    std::size_t settingsOffset = 0;
    std::size_t imageLengthOffset = 0;
    std::size_t listCountOffset = 0;
    std::size_t groupCountOffset = 0;
    std::vector<std::size_t> zoneCountOffsets;  // one per group
    std::vector<std::size_t> blockOffsets;      // one per written sample block, in file order
    std::vector<std::size_t> zoneRecordOffsets; // start of each zone record, in file order
};

EncodedInstrument encodeInstrument(const InstrumentSpec& spec);
bool writeInstrument(const std::string& path, const InstrumentSpec& spec);

// Bytes per stored value of an embedded block for these settings.
std::int32_t blockFormat(const InstrumentSpec& spec);

} // namespace kovwin::writer
