#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The records of a SoundFont's preset data, as stored, each list with its
// terminal record. Indexes between the lists are checked by checkHydra.
namespace kovwin::importer::soundfont {

struct PresetHeader {
    std::string name;
    int program = 0;
    int bank = 0;
    int firstBag = 0;
};

struct InstrumentHeader {
    std::string name;
    int firstBag = 0;
};

struct Bag {
    int firstGenerator = 0;
    int firstModulator = 0;
};

struct GeneratorRecord {
    std::uint16_t op = 0;
    std::uint16_t amount = 0; // a signed value, or a range: low byte low, high byte high
};

struct ModulatorRecord {
    std::uint16_t source = 0;
    std::uint16_t destination = 0;
    std::int16_t amount = 0;
    std::uint16_t amountSource = 0;
    std::uint16_t transform = 0;
    bool operator==(const ModulatorRecord& other) const;
};

enum SampleType : std::uint16_t {
    monoSample = 1,
    rightSample = 2,
    leftSample = 4,
    linkedSample = 8,
    romSample = 0x8000,
};

struct SampleHeader {
    std::string name;
    std::uint32_t start = 0;
    std::uint32_t end = 0;        // exclusive
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;    // exclusive
    std::uint32_t sampleRate = 0;
    int originalPitch = 60;
    int pitchCorrection = 0;      // cents
    int link = 0;
    std::uint16_t type = monoSample;
};

struct Hydra {
    std::vector<PresetHeader> presets;
    std::vector<Bag> presetBags;
    std::vector<ModulatorRecord> presetModulators;
    std::vector<GeneratorRecord> presetGenerators;
    std::vector<InstrumentHeader> instruments;
    std::vector<Bag> instrumentBags;
    std::vector<ModulatorRecord> instrumentModulators;
    std::vector<GeneratorRecord> instrumentGenerators;
    std::vector<SampleHeader> samples;

    // Without the terminal records.
    int presetCount() const { return static_cast<int>(presets.size()) - 1; }
    int instrumentCount() const { return static_cast<int>(instruments.size()) - 1; }
    int sampleCount() const { return static_cast<int>(samples.size()) - 1; }
};

// The named sub-chunk's bytes into its records; false with a reason when the
// size is not a whole number of records or the list lacks its terminal record.
bool parseHydraChunk(const char id[4], const std::vector<std::uint8_t>& bytes, Hydra& hydra, std::string& reason);

// Whether every list is present and every bag, generator and modulator index
// points forward and inside its list; false with a reason otherwise. Sample
// and instrument indexes in the generators are checked where they are used.
bool checkHydra(const Hydra& hydra, std::string& reason);

// A record's fixed-width name: up to its first zero byte, trailing spaces cut.
std::string recordName(const std::uint8_t* bytes, std::size_t width);

} // namespace kovwin::importer::soundfont
