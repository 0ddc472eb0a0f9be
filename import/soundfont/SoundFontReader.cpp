/*
 * Turns a SoundFont's presets into imported instruments. readSoundFont parses the file and checks
 * that each asked-for bank and program exists. It then runs a Reader over the wanted presets, or
 * over every preset when none are named. For each preset zone, the Reader pairs it with every
 * instrument zone whose key and velocity ranges meet it and sums their generators into a candidate
 * region. Left and right candidates are joined into stereo regions, and each distinct sample or
 * pair becomes one decoded sample read later from the file. Budgets scaled to the file's size cap
 * the work, and finishReport turns the left-out counts into warnings.
 */
#include "import/soundfont/SoundFontReader.h"

#include "import/soundfont/DefaultModulators.h"
#include "import/soundfont/SampleFrames.h"
#include "import/soundfont/SoundFontFile.h"
#include "import/soundfont/Zone.h"
#include "import/soundfont/ZoneMapping.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace kovwin::importer {
namespace {

using namespace soundfont;

// Zones multiply (each preset zone by its instrument's zones); a forged file
// of a few kilobytes could otherwise ask for millions of regions. Real
// SoundFonts stay far below one region per this many bytes of file.
constexpr std::int64_t kBytesPerRegion = 32;
// Small files still get this many regions, so the budget never starts near zero.
constexpr std::int64_t kFewestRegionsAllowed = 64;
const char* const kTooManyRegions = "the SoundFont's zones make more regions than a file of its size can hold";
// Pairs of zones looked at (most left out by their ranges) per region allowed.
constexpr std::int64_t kPairsPerRegion = 64;
// A sample rate outside this span makes a sample unplayable.
constexpr std::uint32_t kLowestSampleRate = 1;
constexpr std::uint32_t kHighestSampleRate = 1'000'000;

// A zone pair's region before stereo partners are joined.
struct Candidate {
    // sample is the instrument zone's sample header index.
    Region region;
    int sample = -1;
    bool consumed = false; // joined into its stereo partner
    bool joined = false;   // holds its stereo partner
};

class Reader {
public:
    // One layout is shared by every frame source made here, so they all read the same file at the
    // same offsets. A 3200-byte file gets max(64, 100) = 100 regions and 6400 pairs.
    Reader(const SoundFontFile& file, const std::string& path, ReadResult& result)
        : file_(file), hydra_(file.hydra), result_(result), report_(result.source.report)
    {
        auto layout = std::make_shared<SampleDataLayout>();
        layout->path = path;
        layout->fileSize = file.fileSize;
        layout->sampleDataOffset = file.sampleDataOffset;
        layout->lowByteOffset = file.lowByteOffset;
        layout_ = layout;
        regionBudget_ = std::max(kFewestRegionsAllowed, file.fileSize / kBytesPerRegion);
        pairBudget_ = kPairsPerRegion * regionBudget_;
        // One empty slot per instrument, filled the first time a preset uses it; clamped so a list
        // holding less than its terminal record gives no slots.
        instruments_.resize(static_cast<std::size_t>(std::max(0, hydra_.instrumentCount())));
    }

    bool readPreset(int index)
    {
        const PresetHeader& header = hydra_.presets[static_cast<std::size_t>(index)];
        // The next header's first bag ends this preset's bags, and the terminal record makes this
        // hold for the last preset too.
        const int endBag = hydra_.presets[static_cast<std::size_t>(index) + 1].firstBag;
        const ZoneList presetZones = readZones(hydra_, ZoneLevel::preset, header.firstBag, endBag);
        noteZoneList(presetZones, hydra_.presetBags, hydra_.presetModulators, header.firstBag, endBag);

        ImportedInstrument instrument;
        instrument.name = header.name;
        instrument.bank = header.bank;
        instrument.program = header.program;
        for (const Zone& presetZone : presetZones.zones) {
            // Instrument indexes in preset zones are checked here rather than by checkHydra.
            if (presetZone.target >= hydra_.instrumentCount()) {
                ++missingInstruments_;
                continue;
            }
            std::vector<Candidate> candidates;
            if (!pairZones(presetZones, presetZone, candidates))
                return false;
            // Joined first, so the loop below can skip right candidates already folded into their
            // left partners.
            joinStereoPartners(candidates);
            for (Candidate& candidate : candidates) {
                if (candidate.consumed)
                    continue;
                // A joined candidate already holds its stereo sample; any other gets a mono
                // decoded sample, made once per sample.
                if (!candidate.joined)
                    candidate.region.sample.decoded = decodedSample(candidate.sample, -1);
                // The region budget is shared across all presets read, not reset per preset.
                if (--regionBudget_ < 0) {
                    result_.reason = kTooManyRegions;
                    return false;
                }
                instrument.regions.push_back(std::move(candidate.region));
            }
        }
        // A preset that yields no regions is still added, with a warning.
        if (instrument.regions.empty())
            report_.warnings.push_back("preset '" + header.name + "' has no zone that plays");
        result_.source.instruments.push_back(std::move(instrument));
        return true;
    }

    void finishReport()
    {
        const auto note = [this](int count, const std::string& what) {
            if (count > 0)
                report_.warnings.push_back(std::to_string(count) + " " + what);
        };
        note(missingInstruments_, "preset zones name an instrument the SoundFont does not have; left out");
        note(missingSamples_, "instrument zones name a sample the SoundFont does not have or cannot play; left out");
        note(clampedLoops_, "zones' loops reached outside their samples and were pulled in");
        note(droppedLoops_, "zones' loops lie outside their samples; played without a loop");
        note(strayZones_, "zones without an instrument or sample that are not the first; ignored");
        for (const std::string& line : sampleProblems_)
            report_.warnings.push_back(line);
        for (const std::string& line : file_.warnings)
            report_.warnings.push_back(line);
    }

private:
    // The preset zone with each zone of its instrument whose ranges meet it.
    bool pairZones(const ZoneList& presetZones, const Zone& presetZone, std::vector<Candidate>& out)
    {
        // The instrument's zones are read and noted only on first use.
        const ZoneList& instrumentZones = instrument(presetZone.target);
        for (const Zone& zone : instrumentZones.zones) {
            // Every instrument zone looked at costs from the pair budget, even one its ranges
            // leave out, so repeating a large instrument in many preset zones still stops.
            if (--pairBudget_ < 0) {
                result_.reason = kTooManyRegions;
                return false;
            }
            // Keys are the overlap of both levels' ranges: preset 48-60 with instrument 55-72
            // plays on 55-60.
            const Range keys = intersect(zoneRange(presetZones, presetZone, Generator::keyRange),
                zoneRange(instrumentZones, zone, Generator::keyRange));
            Range velocities = intersect(zoneRange(presetZones, presetZone, Generator::velRange),
                zoneRange(instrumentZones, zone, Generator::velRange));
            // A zone set only for velocity 0 ends with its low above its high.
            velocities.low = std::max(velocities.low, 1); // velocity 0 is a note-off
            // A preset zone choosing some of its instrument's zones by range
            // is the format's ordinary way, not a fault to report.
            if (keys.empty() || velocities.empty())
                continue;
            std::int64_t frames = 0;
            if (!playableSample(zone.target, frames)) {
                ++missingSamples_;
                continue;
            }
            GeneratorValues values{};
            // Each generator is the instrument's value plus the preset's as an offset, where
            // allowedInPreset permits it: instrument 2 and preset -1 give 1.
            for (int op = 0; op < kGeneratorCount; ++op) {
                const auto g = static_cast<Generator>(op);
                values[static_cast<std::size_t>(op)] = instrumentValue(instrumentZones, zone, g)
                    + (allowedInPreset(op) ? presetValue(presetZones, presetZone, g) : 0);
            }
            const SampleHeader& sample = hydra_.samples[static_cast<std::size_t>(zone.target)];
            MappingRemarks remarks;
            // mapZone gets the frame count found by playableSample; its remarks say whether the
            // loop was pulled in or dropped.
            Candidate candidate{mapZone(values, sample, frames, remarks), zone.target};
            clampedLoops_ += remarks.loopClamped ? 1 : 0;
            droppedLoops_ += remarks.loopDropped ? 1 : 0;
            // The ranges found above are set after mapping.
            candidate.region.keyLow = keys.low;
            candidate.region.keyHigh = keys.high;
            candidate.region.velocityLow = velocities.low;
            candidate.region.velocityHigh = velocities.high;
            out.push_back(std::move(candidate));
        }
        return true;
    }

    // A left and a right sample that name each other, on the same keys and
    // velocities, play as one stereo region.
    void joinStereoPartners(std::vector<Candidate>& candidates)
    {
        // Candidates by sample and ranges, each list walked once from its
        // front, so that a forged instrument of many zones costs no more
        // than its zones.
        using Key = std::array<int, 5>;
        const auto keyOf = [](int sample, const Region& r) {
            return Key{sample, r.keyLow, r.keyHigh, r.velocityLow, r.velocityHigh};
        };
        // Each entry holds how far its list has been walked, and candidates already joined or
        // consumed are passed over for good, so each list is walked once in total.
        std::map<Key, std::pair<std::size_t, std::vector<std::size_t>>> bySample;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            bySample[keyOf(candidates[i].sample, candidates[i].region)].second.push_back(i);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            Candidate& one = candidates[i];
            const SampleHeader& header = hydra_.samples[static_cast<std::size_t>(one.sample)];
            const bool oneIsLeft = (header.type & leftSample) != 0;
            // Only samples marked left or right look for a partner; a candidate already in a pair
            // is skipped.
            if (one.consumed || one.joined || (header.type & (leftSample | rightSample)) == 0)
                continue;
            // Looked up by the sample this one links to, with the same ranges, so only a candidate
            // on exactly the same keys and velocities can join.
            const auto found = bySample.find(keyOf(header.link, one.region));
            if (found == bySample.end())
                continue;
            auto& [next, list] = found->second;
            // Skips partners already taken, and the candidate itself when a sample links to
            // itself.
            while (next < list.size() && (candidates[list[next]].consumed || candidates[list[next]].joined || list[next] == i))
                ++next;
            if (next == list.size())
                continue;
            Candidate& other = candidates[list[next]];
            const SampleHeader& otherHeader = hydra_.samples[static_cast<std::size_t>(other.sample)];
            // The partner must be the opposite side; two lefts linked to each other stay mono.
            if ((otherHeader.type & (oneIsLeft ? rightSample : leftSample)) == 0)
                continue;
            // Whichever of the two comes first, the left one keeps the joined region.
            joinPair(oneIsLeft ? one : other, oneIsLeft ? other : one);
        }
    }

    void joinPair(Candidate& left, Candidate& right)
    {
        // Left index first, matching the key decodedSample files the pair under.
        const int stereo = decodedSample(left.sample, right.sample);
        Region joined = left.region;
        // The left's settings are kept with the pans averaged: -50 and 50 give 0.
        joined.pan = (left.region.pan + right.region.pan) / 2.0;
        joined.sample.decoded = stereo;
        // A stereo sample is as long as its shorter channel, so the end, offset and loop end are
        // cut to it. With 1000 frames, an end of 1200 becomes 1000 and an offset of 1100 becomes
        // 999.
        const auto frames = result_.source.samples[static_cast<std::size_t>(stereo)].frames;
        joined.end = std::min(joined.end, frames);
        joined.offset = std::min(joined.offset, joined.end - 1);
        joined.loopEnd = std::min(joined.loopEnd, joined.end);
        // A loop that the cut leaves empty or reversed is dropped and counted.
        if (joined.loop != RegionLoop::none && joined.loopEnd <= joined.loopStart) {
            joined.loop = RegionLoop::none;
            ++droppedLoops_;
        }
        left.region = std::move(joined);
        left.joined = true;
        right.consumed = true;
    }

    // Whether the sample exists, lies inside the data and can be played;
    // each bad sample is named once in the report.
    bool playableSample(int index, std::int64_t& frames)
    {
        if (index < 0 || index >= hydra_.sampleCount())
            return false;
        const SampleHeader& sample = hydra_.samples[static_cast<std::size_t>(index)];
        // Worked in 64 bits so an end before the start gives a negative count rather than
        // wrapping.
        frames = static_cast<std::int64_t>(sample.end) - sample.start;
        const char* problem = nullptr;
        // The first problem found is the one reported.
        if ((sample.type & romSample) != 0)
            problem = "lies in a sound card's memory, not in the file";
        else if (sample.end > file_.sampleDataPoints || frames < 0)
            problem = "lies outside the sample data";
        else if (frames == 0)
            problem = "is empty";
        else if (sample.sampleRate < kLowestSampleRate || sample.sampleRate > kHighestSampleRate)
            problem = "has no usable sample rate";
        if (problem == nullptr)
            return true;
        // insert reports true only the first time, so each bad sample is named once however many
        // zones use it.
        if (reportedSamples_.insert(index).second)
            sampleProblems_.push_back("sample '" + sample.name + "' " + problem + "; its zones are left out");
        return false;
    }

    // The decoded sample of one sample, or of a left and a right one, made once.
    int decodedSample(int left, int right)
    {
        // Keyed by left and right index, with right -1 for mono, so regions on the same sample or
        // pair share one decoded sample.
        const auto key = std::make_pair(left, right);
        const auto found = decodedIndex_.find(key);
        if (found != decodedIndex_.end())
            return found->second;
        const SampleHeader& header = hydra_.samples[static_cast<std::size_t>(left)];
        DecodedSample decoded;
        decoded.name = header.name;
        decoded.sampleRate = header.sampleRate;
        // Every sample is 24-bit when the file has usable low bytes.
        decoded.bitsPerSample = file_.lowByteOffset >= 0 ? 24 : 16;
        decoded.frames = static_cast<std::int64_t>(header.end) - header.start;
        // An original pitch of 128 or more falls back to key 60.
        decoded.originalKey = header.originalPitch < 128 ? header.originalPitch : 60;
        decoded.pitchCorrectionCents = header.pitchCorrection;
        if (right >= 0) {
            const SampleHeader& other = hydra_.samples[static_cast<std::size_t>(right)];
            const std::int64_t otherFrames = static_cast<std::int64_t>(other.end) - other.start;
            if (otherFrames != decoded.frames)
                sampleProblems_.push_back("stereo samples '" + header.name + "' and '" + other.name
                    + "' differ in length; the longer is cut");
            // The longer channel is cut to the shorter's length.
            decoded.frames = std::min(decoded.frames, otherFrames);
            decoded.channels = 2;
        }
        // A loop is kept only if sampleLoop finds one and it ends inside the frames, which after a
        // stereo cut may be fewer.
        decoded.hasLoop = sampleLoop(header, decoded.loopStart, decoded.loopEnd) && decoded.loopEnd <= decoded.frames;
        if (!decoded.hasLoop)
            decoded.loopStart = decoded.loopEnd = 0;
        // The frame source gets each channel's first point; a right start of -1 makes it mono.
        decoded.source = makeSampleFrames(layout_, decoded.frames, header.start,
            right >= 0 ? static_cast<std::int64_t>(hydra_.samples[static_cast<std::size_t>(right)].start) : -1);
        const int index = static_cast<int>(result_.source.samples.size());
        result_.source.samples.push_back(std::move(decoded));
        decodedIndex_.emplace(key, index);
        return index;
    }

    const ZoneList& instrument(int index)
    {
        auto& slot = instruments_[static_cast<std::size_t>(index)];
        if (!slot.has_value()) {
            const int firstBag = hydra_.instruments[static_cast<std::size_t>(index)].firstBag;
            // The terminal instrument record makes index + 1 valid for the last instrument.
            const int endBag = hydra_.instruments[static_cast<std::size_t>(index) + 1].firstBag;
            slot = readZones(hydra_, ZoneLevel::instrument, firstBag, endBag);
            noteZoneList(*slot, hydra_.instrumentBags, hydra_.instrumentModulators, firstBag, endBag);
        }
        return *slot;
    }

    // Counts what the zones set that an instrument cannot hold, once per
    // preset or instrument read.
    void noteZoneList(const ZoneList& list, const std::vector<Bag>& bags, const std::vector<ModulatorRecord>& modulators,
        int firstBag, int endBag)
    {
        const auto noteZone = [this](const Zone& zone) {
            for (int op = 0; op < kGeneratorCount; ++op)
                if (zone.set.test(static_cast<std::size_t>(op)) && !generatorSupported(op))
                    report_.unsupportedOnce(generatorName(op));
        };
        if (list.hasGlobal)
            noteZone(list.global);
        for (const Zone& zone : list.zones)
            noteZone(zone);
        strayZones_ += list.ignoredZones;
        // The zones' modulators run from the first bag's first modulator up to the end bag's,
        // which may be the terminal bag.
        const int begin = bags[static_cast<std::size_t>(firstBag)].firstModulator;
        const int end = bags[static_cast<std::size_t>(endBag)].firstModulator;
        for (int at = begin; at < end; ++at) {
            const ModulatorRecord& record = modulators[static_cast<std::size_t>(at)];
            // Modulators with no amount, or matching a default one, are not reported.
            if (record.amount == 0 || isDefaultModulator(record))
                continue;
            const char* destination = generatorName(record.destination);
            // A destination that names no generator is reported as feeding another modulator.
            report_.unsupportedOnce(std::string("modulator to ") + (destination != nullptr ? destination : "another modulator"));
        }
    }

    const SoundFontFile& file_;
    const Hydra& hydra_;
    ReadResult& result_;
    ImportReport& report_;
    std::shared_ptr<const SampleDataLayout> layout_;
    std::vector<std::optional<ZoneList>> instruments_;
    // Maps a left and right sample index, right -1 for mono, to its place in
    // result_.source.samples.
    std::map<std::pair<int, int>, int> decodedIndex_;
    std::set<int> reportedSamples_;
    std::vector<std::string> sampleProblems_;
    // Counted down as regions and zone pairs are made; going below zero stops the read.
    std::int64_t regionBudget_ = 0;
    std::int64_t pairBudget_ = 0;
    int missingInstruments_ = 0;
    int missingSamples_ = 0;
    int clampedLoops_ = 0;
    int droppedLoops_ = 0;
    int strayZones_ = 0;
};

std::string stem(const std::string& path) { return std::filesystem::u8path(path).stem().u8string(); }

} // namespace

ReadResult readSoundFont(const std::string& path, const std::vector<std::pair<int, int>>& presets)
{
    ReadResult result;
    SoundFontFile file;
    if (!readSoundFontFile(path, file, result.reason))
        return result;
    result.source.name = stem(path);
    const Hydra& hydra = file.hydra;
    for (const auto& wanted : presets) {
        // The terminal record is left out of the search, so it can never match an asked-for
        // preset.
        const auto found = std::find_if(hydra.presets.begin(), hydra.presets.end() - 1,
            [&](const PresetHeader& p) { return p.bank == wanted.first && p.program == wanted.second; });
        // Every asked-for preset is checked before any is read, so one missing preset fails the
        // whole read with nothing built.
        if (found == hydra.presets.end() - 1) {
            result.reason = "the SoundFont has no preset " + std::to_string(wanted.first) + ":" + std::to_string(wanted.second);
            return result;
        }
    }
    Reader reader(file, path, result);
    for (int index = 0; index < hydra.presetCount(); ++index) {
        const PresetHeader& header = hydra.presets[static_cast<std::size_t>(index)];
        // An empty list asks for every preset.
        const bool wanted = presets.empty()
            || std::find(presets.begin(), presets.end(), std::make_pair(header.bank, header.program)) != presets.end();
        if (wanted && !reader.readPreset(index)) {
            // When a budget runs out, the partial source is thrown away and only the reason is
            // kept.
            result.source = ImportSource{};
            return result;
        }
    }
    reader.finishReport();
    result.ok = true;
    return result;
}

// Parses and checks the file like readSoundFont but lists each preset's bank, program and name
// without building any regions.
bool listSoundFontPresets(const std::string& path, std::vector<PresetInfo>& out, std::string& reason)
{
    out.clear();
    SoundFontFile file;
    if (!readSoundFontFile(path, file, reason))
        return false;
    for (int index = 0; index < file.hydra.presetCount(); ++index) {
        const PresetHeader& header = file.hydra.presets[static_cast<std::size_t>(index)];
        out.push_back({header.bank, header.program, header.name});
    }
    return true;
}

} // namespace kovwin::importer
