/*
 * Builds whole SoundFont 2 files in memory from a SoundFontSpec for the tests, and gives helpers
 * to find, patch and write their bytes. buildSoundFont lays every sample's points one after
 * another in 16-bit words, each followed by a zero gap, and keeps the low bytes aside for the
 * 24-bit 'sm24' chunk. Each sample's header records its absolute start, end and loop. Preset and
 * instrument zones are flattened through ZoneLists, whose bags index into shared generator and
 * modulator lists. Every header list ends in a terminal record, and the parts are wrapped as
 * 'INFO', 'sdta' and 'pdta' lists inside one 'RIFF' 'sfbk' chunk.
 */
#include "import/soundfont/SoundFontWriter.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace kovwin::test::soundfont {
namespace {

constexpr int kGapPoints = 46; // zero points the format asks after every sample
// Generator numbers for the target of a preset zone and of an instrument zone, which sineSoundFont
// puts last in its zones.
constexpr int kInstrumentOp = 41;
constexpr int kSampleIdOp = 53;

using Bytes = std::vector<std::uint8_t>;

void add16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void add32(Bytes& out, std::uint32_t value)
{
    // Values are stored little-endian: the low half comes first, and within each half the low byte
    // comes first.
    add16(out, value & 0xFFFF);
    add16(out, value >> 16);
}

void addName(Bytes& out, const std::string& name, std::size_t width = 20)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(i < name.size() && i + 1 < width ? static_cast<std::uint8_t>(name[i]) : 0);
}

Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    add32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // Chunks are padded to an even length while the size field keeps the unpadded size, so a
    // 5-byte body is written as 14 bytes.
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes list(const char* type, const std::vector<Bytes>& chunks)
{
    Bytes body(type, type + 4);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return chunk("LIST", body);
}

// Bags, generators and modulators of a list of zones, each with its terminal.
struct ZoneLists {
    Bytes bags, generators, modulators;
    int bagCount = 0, generatorCount = 0, modulatorCount = 0;
    // Each bag records where its zone's generators and modulators begin, so a zone's count is the
    // difference to the next bag.
    void add(const ZoneEntry& zone)
    {
        add16(bags, static_cast<std::uint32_t>(generatorCount));
        add16(bags, static_cast<std::uint32_t>(modulatorCount));
        ++bagCount;
        for (const GeneratorEntry& g : zone.generators) {
            add16(generators, g.op);
            add16(generators, g.amount);
            ++generatorCount;
        }
        for (const ModulatorEntry& m : zone.modulators) {
            add16(modulators, m.source);
            add16(modulators, m.destination);
            add16(modulators, static_cast<std::uint16_t>(m.amount));
            add16(modulators, m.amountSource);
            add16(modulators, m.transform);
            ++modulatorCount;
        }
    }
    // The terminal bag closes the last zone's span. The terminal generator (4 zero bytes) and
    // modulator (10 zero bytes) use the same record sizes as those written in add.
    void terminate()
    {
        add16(bags, static_cast<std::uint32_t>(generatorCount));
        add16(bags, static_cast<std::uint32_t>(modulatorCount));
        add32(generators, 0);
        modulators.insert(modulators.end(), 10, 0);
    }
};

} // namespace

// Negative values wrap to their 16-bit two's complement, so -1200 becomes 0xFB50.
GeneratorEntry gen(int op, int value) { return {static_cast<std::uint16_t>(op), static_cast<std::uint16_t>(value)}; }

GeneratorEntry range(int op, int low, int high)
{
    // The low key goes in the low byte and the high key in the high byte, so range(op, 40, 80)
    // gives 40 + 80 * 256 = 20520.
    return {static_cast<std::uint16_t>(op), static_cast<std::uint16_t>((low & 0xFF) | ((high & 0xFF) << 8))};
}

std::vector<std::uint8_t> buildSoundFont(const SoundFontSpec& spec)
{
    Bytes words, lowBytes, sampleHeaders;
    for (const SampleEntry& sample : spec.samples) {
        // Start and end count points, two bytes each in words, so they are absolute offsets into
        // the sample data that all samples share.
        const auto start = static_cast<std::uint32_t>(words.size() / 2);
        for (std::int32_t point : sample.points) {
            // When wide, the upper 16 bits of the 24-bit value go to 'smpl' and its low byte to
            // 'sm24'; 0x012345 gives the word 0x0123 and the byte 0x45. Otherwise the point is
            // written as it is and the low bytes go unused.
            add16(words, static_cast<std::uint32_t>(spec.wide ? point >> 8 : point));
            lowBytes.push_back(static_cast<std::uint8_t>(point & 0xFF));
        }
        const auto end = static_cast<std::uint32_t>(words.size() / 2);
        // The gap keeps the next sample's start kGapPoints beyond this one's end, in both 'smpl'
        // and 'sm24'.
        words.insert(words.end(), 2 * kGapPoints, 0);
        lowBytes.insert(lowBytes.end(), kGapPoints, 0);
        addName(sampleHeaders, sample.name);
        add32(sampleHeaders, start);
        add32(sampleHeaders, end);
        // Loop points are relative to the sample in SampleEntry and are made absolute here.
        add32(sampleHeaders, start + sample.loopStart);
        add32(sampleHeaders, start + sample.loopEnd);
        add32(sampleHeaders, sample.sampleRate);
        sampleHeaders.push_back(static_cast<std::uint8_t>(sample.originalPitch));
        sampleHeaders.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(sample.pitchCorrection)));
        add16(sampleHeaders, static_cast<std::uint32_t>(sample.link));
        add16(sampleHeaders, static_cast<std::uint32_t>(sample.type));
    }
    // The terminal sample header is a name and 26 zero bytes, the 46 bytes of every header: a
    // 20-byte name, four bytes each for the four addresses and the rate, 2 pitch bytes, then 2
    // link and 2 type bytes.
    addName(sampleHeaders, "EOS");
    sampleHeaders.insert(sampleHeaders.end(), 26, 0);

    Bytes presetHeaders, instrumentHeaders;
    ZoneLists presetZones, instrumentZones;
    for (const PresetEntry& preset : spec.presets) {
        addName(presetHeaders, preset.name);
        add16(presetHeaders, static_cast<std::uint32_t>(preset.program));
        add16(presetHeaders, static_cast<std::uint32_t>(preset.bank));
        // Each preset header points at its first bag. bagCount keeps running across presets, so
        // preset n's zones end where preset n + 1's begin.
        add16(presetHeaders, static_cast<std::uint32_t>(presetZones.bagCount));
        presetHeaders.insert(presetHeaders.end(), 12, 0);
        for (const ZoneEntry& zone : preset.zones)
            presetZones.add(zone);
    }
    addName(presetHeaders, "EOP");
    // The terminal preset header keeps the 38-byte layout: the name, zero program and bank, the
    // total bag count, then 12 zero bytes.
    presetHeaders.insert(presetHeaders.end(), 4, 0);
    add16(presetHeaders, static_cast<std::uint32_t>(presetZones.bagCount));
    presetHeaders.insert(presetHeaders.end(), 12, 0);
    presetZones.terminate();
    for (const InstrumentEntry& instrument : spec.instruments) {
        addName(instrumentHeaders, instrument.name);
        add16(instrumentHeaders, static_cast<std::uint32_t>(instrumentZones.bagCount));
        for (const ZoneEntry& zone : instrument.zones)
            instrumentZones.add(zone);
    }
    addName(instrumentHeaders, "EOI");
    // The terminal instrument header's bag index closes the last instrument's zones.
    add16(instrumentHeaders, static_cast<std::uint32_t>(instrumentZones.bagCount));
    instrumentZones.terminate();

    Bytes version;
    add16(version, 2);
    // Minor version 4 marks the files that carry 'sm24'.
    add16(version, spec.wide ? 4 : 1);
    std::vector<Bytes> sampleData{chunk("smpl", words)};
    if (spec.wide)
        sampleData.push_back(chunk("sm24", lowBytes));
    // The name text with its zero end, padded to an even 6 bytes.
    const Bytes name{'t', 'e', 's', 't', 0, 0};
    Bytes body{'s', 'f', 'b', 'k'};
    for (const Bytes& part : {list("INFO", {chunk("ifil", version), chunk("INAM", name)}), list("sdta", sampleData),
             list("pdta", {chunk("phdr", presetHeaders), chunk("pbag", presetZones.bags), chunk("pmod", presetZones.modulators),
                              chunk("pgen", presetZones.generators), chunk("inst", instrumentHeaders),
                              chunk("ibag", instrumentZones.bags), chunk("imod", instrumentZones.modulators),
                              chunk("igen", instrumentZones.generators), chunk("shdr", sampleHeaders)})})
        body.insert(body.end(), part.begin(), part.end());
    return chunk("RIFF", body);
}

std::size_t findChunk(const std::vector<std::uint8_t>& bytes, const char* id)
{
    // The scan tests every byte offset and does not follow chunk structure. It returns the first
    // place the four bytes occur, which for an id written once as a header is the chunk itself.
    for (std::size_t at = 0; at + 8 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, id, 4) == 0)
            return at;
    return std::string::npos;
}

void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putDword(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    putWord(bytes, at, static_cast<std::uint16_t>(value));
    putWord(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

SoundFontSpec sineSoundFont(double periodFrames, int cycles)
{
    SoundFontSpec spec;
    SampleEntry sine;
    sine.name = "sine";
    const int frames = static_cast<int>(periodFrames * cycles);
    for (int i = 0; i < frames; ++i)
        sine.points.push_back(static_cast<std::int32_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * i / periodFrames))));
    // With the defaults, 100 × 20 = 2000 points, looped over the second half: the loop starts at
    // 100 × (20 / 2) = 1000 and ends at 2000.
    sine.loopStart = static_cast<std::uint32_t>(periodFrames * (cycles / 2));
    sine.loopEnd = static_cast<std::uint32_t>(frames);
    spec.samples.push_back(sine);
    spec.instruments.push_back({"sine", {ZoneEntry{{gen(54, 1), gen(kSampleIdOp, 0)}, {}}}});
    spec.presets.push_back({"Sine", 0, 0, {ZoneEntry{{gen(kInstrumentOp, 0)}, {}}}});
    return spec;
}

} // namespace kovwin::test::soundfont
