/*
 * Decodes the SoundFont's nine hydra lists, phdr through shdr, into a Hydra and checks that their
 * indexes hang together. parseHydraChunk runs once per list with its four-character id and raw
 * bytes, cutting the list into fixed-width little-endian records; ids it does not know are
 * accepted and left unread. checkHydra runs after every list is parsed. It requires each list,
 * then checks that header bag indexes and bag generator and modulator indexes never decrease, and
 * that each list's last record points inside the list it indexes.
 */
#include "import/soundfont/Hydra.h"

#include "platform/LittleEndian.h"

#include <cstring>

namespace kovwin::importer::soundfont {

using platform::littleEndian16;
using platform::littleEndian32;

namespace {

// Names are fixed 20-byte fields.
constexpr std::size_t kNameWidth = 20;
// Record widths in bytes. phdr's 38 is the 20-byte name, three 16-bit words at 20..25, and twelve
// bytes this reader leaves unread.
constexpr std::size_t kPresetRecord = 38;
constexpr std::size_t kBagRecord = 4;
constexpr std::size_t kModulatorRecord = 10;
constexpr std::size_t kGeneratorRecord = 4;
constexpr std::size_t kInstrumentRecord = 22;
// shdr's 46 is the name, five 32-bit values at 20..39, pitch bytes at 40 and 41, and the link and
// type words at 42..45.
constexpr std::size_t kSampleRecord = 46;

template <typename Record, typename Parse>
bool parseRecords(const char* id, const std::vector<std::uint8_t>& bytes, std::size_t width,
    std::vector<Record>& out, std::string& reason, Parse parse)
{
    // A trailing partial record fails the whole list rather than being dropped.
    if (bytes.size() % width != 0) {
        reason = std::string("the SoundFont's '") + id + "' list is not a whole number of records";
        return false;
    }
    // The format ends each list with a terminal record, so a list needs at least one record.
    if (bytes.empty()) {
        reason = std::string("the SoundFont's '") + id + "' list has no terminal record";
        return false;
    }
    // A list that appears again replaces the records read earlier.
    out.clear();
    out.reserve(bytes.size() / width);
    for (std::size_t at = 0; at < bytes.size(); at += width)
        out.push_back(parse(bytes.data() + at));
    return true;
}

Bag parseBag(const std::uint8_t* p) { return {littleEndian16(p), littleEndian16(p + 2)}; }

// The amount at offset 4 is the only signed field; the other four words stay unsigned.
ModulatorRecord parseModulator(const std::uint8_t* p)
{
    return {littleEndian16(p), littleEndian16(p + 2), static_cast<std::int16_t>(littleEndian16(p + 4)),
        littleEndian16(p + 6), littleEndian16(p + 8)};
}

GeneratorRecord parseGenerator(const std::uint8_t* p) { return {littleEndian16(p), littleEndian16(p + 2)}; }

// Each header's first bag no lower than the one before, and the terminal's
// within the bag list (whose own terminal closes the last zone).
template <typename Header>
bool checkBagIndexes(const std::vector<Header>& headers, std::size_t bagCount, const char* what, std::string& reason)
{
    // Example: firstBag values 0, 2, 2, 5 pass if there are more than 5 bags. Equal neighbours
    // mean a header with no zones.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        if (headers[i].firstBag < headers[i - 1].firstBag) {
            reason = std::string("the SoundFont's ") + what + " zone indexes are not increasing";
            return false;
        }
    }
    // headers.back() needs a non-empty list, which checkHydra ensures before calling.
    if (static_cast<std::size_t>(headers.back().firstBag) >= bagCount) {
        reason = std::string("the SoundFont's ") + what + " zone indexes run past their list";
        return false;
    }
    return true;
}

bool checkBags(const std::vector<Bag>& bags, std::size_t generators, std::size_t modulators, const char* what,
    std::string& reason)
{
    for (std::size_t i = 1; i < bags.size(); ++i) {
        // Generator and modulator indexes are checked together; either one going back fails the
        // list.
        if (bags[i].firstGenerator < bags[i - 1].firstGenerator || bags[i].firstModulator < bags[i - 1].firstModulator) {
            reason = std::string("the SoundFont's ") + what + " generator or modulator indexes are not increasing";
            return false;
        }
    }
    // The terminal bag's indexes must fall inside the generator and modulator lists, so each of
    // those lists must reach at least one record past the last zone's start.
    if (static_cast<std::size_t>(bags.back().firstGenerator) >= generators
        || static_cast<std::size_t>(bags.back().firstModulator) >= modulators) {
        reason = std::string("the SoundFont's ") + what + " generator or modulator indexes run past their list";
        return false;
    }
    return true;
}

} // namespace

// Compares all five fields, so a modulator matches a default only if its amount is identical as
// well.
bool ModulatorRecord::operator==(const ModulatorRecord& other) const
{
    return source == other.source && destination == other.destination && amount == other.amount
        && amountSource == other.amountSource && transform == other.transform;
}

// Stops at the first zero or after width bytes, so a name that fills all 20 bytes without a
// terminator is still read. Trailing spaces are then dropped. The bytes are kept as they are, with
// no UTF-8 check.
std::string recordName(const std::uint8_t* bytes, std::size_t width)
{
    std::size_t length = 0;
    while (length < width && bytes[length] != 0)
        ++length;
    while (length > 0 && bytes[length - 1] == ' ')
        --length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

bool parseHydraChunk(const char id[4], const std::vector<std::uint8_t>& bytes, Hydra& hydra, std::string& reason)
{
    // The id has no terminator, so exactly four bytes are taken.
    const std::string name(id, 4);
    if (name == "phdr")
        return parseRecords(name.c_str(), bytes, kPresetRecord, hydra.presets, reason, [](const std::uint8_t* p) {
            return PresetHeader{
                recordName(p, kNameWidth), littleEndian16(p + 20), littleEndian16(p + 22), littleEndian16(p + 24)};
        });
    if (name == "pbag")
        return parseRecords(name.c_str(), bytes, kBagRecord, hydra.presetBags, reason, parseBag);
    if (name == "pmod")
        return parseRecords(name.c_str(), bytes, kModulatorRecord, hydra.presetModulators, reason, parseModulator);
    if (name == "pgen")
        return parseRecords(name.c_str(), bytes, kGeneratorRecord, hydra.presetGenerators, reason, parseGenerator);
    if (name == "inst")
        return parseRecords(name.c_str(), bytes, kInstrumentRecord, hydra.instruments, reason, [](const std::uint8_t* p) {
            // The word at 20 is the instrument's first bag; an inst record holds nothing else.
            return InstrumentHeader{recordName(p, kNameWidth), littleEndian16(p + 20)};
        });
    if (name == "ibag")
        return parseRecords(name.c_str(), bytes, kBagRecord, hydra.instrumentBags, reason, parseBag);
    if (name == "imod")
        return parseRecords(name.c_str(), bytes, kModulatorRecord, hydra.instrumentModulators, reason, parseModulator);
    if (name == "igen")
        return parseRecords(name.c_str(), bytes, kGeneratorRecord, hydra.instrumentGenerators, reason, parseGenerator);
    if (name == "shdr")
        return parseRecords(name.c_str(), bytes, kSampleRecord, hydra.samples, reason, [](const std::uint8_t* p) {
            SampleHeader s;
            s.name = recordName(p, kNameWidth);
            s.start = littleEndian32(p + 20);
            s.end = littleEndian32(p + 24);
            s.loopStart = littleEndian32(p + 28);
            s.loopEnd = littleEndian32(p + 32);
            s.sampleRate = littleEndian32(p + 36);
            // The original pitch is an unsigned byte and the pitch correction a signed one.
            s.originalPitch = p[40];
            s.pitchCorrection = static_cast<std::int8_t>(p[41]);
            s.link = littleEndian16(p + 42);
            s.type = littleEndian16(p + 44);
            return s;
        });
    return true; // a later version's list: not ours to read
}

bool checkHydra(const Hydra& hydra, std::string& reason)
{
    // parseHydraChunk already refuses an empty list, so this check catches a list that never
    // appeared.
    const struct {
        bool present;
        const char* id;
    } lists[] = {
        {!hydra.presets.empty(), "phdr"}, {!hydra.presetBags.empty(), "pbag"},
        {!hydra.presetModulators.empty(), "pmod"}, {!hydra.presetGenerators.empty(), "pgen"},
        {!hydra.instruments.empty(), "inst"}, {!hydra.instrumentBags.empty(), "ibag"},
        {!hydra.instrumentModulators.empty(), "imod"}, {!hydra.instrumentGenerators.empty(), "igen"},
        {!hydra.samples.empty(), "shdr"},
    };
    for (const auto& list : lists) {
        if (!list.present) {
            reason = std::string("the SoundFont has no '") + list.id + "' list";
            return false;
        }
    }
    // Header bag indexes are checked before the generator and modulator indexes they lead to.
    // Short-circuiting keeps the reason of the first check that fails.
    return checkBagIndexes(hydra.presets, hydra.presetBags.size(), "preset", reason)
        && checkBags(hydra.presetBags, hydra.presetGenerators.size(), hydra.presetModulators.size(), "preset", reason)
        && checkBagIndexes(hydra.instruments, hydra.instrumentBags.size(), "instrument", reason)
        && checkBags(hydra.instrumentBags, hydra.instrumentGenerators.size(), hydra.instrumentModulators.size(),
            "instrument", reason);
}

} // namespace kovwin::importer::soundfont
