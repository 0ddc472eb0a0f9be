#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes small SoundFont 2 files for the tests and the fuzzer's seeds: the
// layout the format documents, with whatever generators a test asks for.
namespace kovwin::test::soundfont {

struct GeneratorEntry {
    std::uint16_t op = 0;
    std::uint16_t amount = 0;
};

GeneratorEntry gen(int op, int value);           // a signed amount
GeneratorEntry range(int op, int low, int high); // key or velocity range

struct ModulatorEntry {
    std::uint16_t source = 0, destination = 0;
    std::int16_t amount = 0;
    std::uint16_t amountSource = 0, transform = 0;
};

struct ZoneEntry {
    std::vector<GeneratorEntry> generators; // the target (instrument or sampleID) last, as the format orders it
    std::vector<ModulatorEntry> modulators;
};

struct SampleEntry {
    std::string name = "sample";
    std::vector<std::int32_t> points;        // 16-bit values, or 24-bit ones when the file is wide
    std::uint32_t loopStart = 0, loopEnd = 0; // in the sample's points, end exclusive
    std::uint32_t sampleRate = 44100;
    int originalPitch = 60;
    int pitchCorrection = 0;
    int link = 0;
    int type = 1; // 1 mono, 2 right, 4 left
};

struct InstrumentEntry {
    std::string name = "instrument";
    std::vector<ZoneEntry> zones;
};

struct PresetEntry {
    std::string name = "preset";
    int program = 0, bank = 0;
    std::vector<ZoneEntry> zones;
};

struct SoundFontSpec {
    std::vector<SampleEntry> samples;
    std::vector<InstrumentEntry> instruments;
    std::vector<PresetEntry> presets;
    bool wide = false; // adds the 24-bit low bytes
};

std::vector<std::uint8_t> buildSoundFont(const SoundFontSpec& spec);

// The offset of the first chunk named id (its header), or npos.
std::size_t findChunk(const std::vector<std::uint8_t>& bytes, const char* id);

void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);
void putDword(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// One looped sine preset on all keys: the smallest useful SoundFont.
SoundFontSpec sineSoundFont(double periodFrames = 100.0, int cycles = 20);

} // namespace kovwin::test::soundfont
