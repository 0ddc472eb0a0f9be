/*
 * Collects the settings of each header level as SfzTokenSink calls arrive, then turns each
 * finished <region> into a Region. header() closes any open region, switches the current level and
 * clears the lists that the new header replaces. opcode() parses one setting and files it under
 * the current level. When a region closes, buildRegion replays the global, master, group and
 * region lists in that order into a draft, resolves and opens its sample, and converts SFZ's
 * inclusive positions to exclusive ones. Each sample file is opened at most once through
 * sampleIndex. finish() must follow the last token, or the final region is never built.
 */
#include "import/sfz/SfzInstrumentBuilder.h"

#include "import/sfz/SfzPaths.h"

#include <algorithm>
#include <limits>

namespace kovwin::importer::sfz {
namespace {

// Far beyond any real instrument; bounds what a hostile file can make us hold.
constexpr std::size_t kMaxRegions = 65536;
constexpr double kCentsPerSemitone = 100.0;
constexpr double kPercent = 100.0;

// Only spaces and tabs are stripped, so "group " still matches "group".
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// What a region's opcodes say before its sample is known: positions as SFZ
// writes them (an end is the last frame played, not the one after).
struct RegionDraft {
    // Tune and transpose are kept apart so that a tune from one level and a transpose from another
    // both count; they are combined into tuneCents only once the sample is known.
    Region region;
    std::string sample;
    std::string defaultPath;
    double tune = 0.0;
    double transpose = 0.0;
    bool rootFromSample = false;
    // SFZ's inclusive last frames; -1 means not given. buildRegion turns them into exclusive ends.
    std::int64_t lastFrame = -1;
    std::int64_t loopLastFrame = -1;
};

// Each call overwrites the fields its opcode sets, so of several settings for one opcode the last
// one applied wins.
void apply(const SfzSetting& setting, RegionDraft& draft)
{
    Region& r = draft.region;
    const double v = setting.number;
    // Frame opcodes reach past int's range; converting those is undefined,
    // and they take v itself below.
    const int whole = static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                                  static_cast<double>(std::numeric_limits<int>::max())));
    switch (setting.opcode) {
    case SfzOpcode::sample: draft.sample = setting.text; break;
    case SfzOpcode::defaultPath: break;
    case SfzOpcode::loKey: r.keyLow = whole; break;
    case SfzOpcode::hiKey: r.keyHigh = whole; break;
    // Also cancels an earlier pitch_keycenter=sample, while a later pitch_keycenter still replaces
    // the root set here.
    case SfzOpcode::key:
        r.keyLow = r.keyHigh = r.rootKey = whole;
        draft.rootFromSample = false;
        break;
    // lovel=0 passes parsing but becomes 1, the lowest velocity a Region holds.
    case SfzOpcode::loVelocity: r.velocityLow = std::max(1, whole); break;
    case SfzOpcode::hiVelocity: r.velocityHigh = whole; break;
    case SfzOpcode::pitchKeycenter:
        // Exact comparison works because notes are 0..127 and never equal the -1 marker.
        draft.rootFromSample = v == kKeycenterFromSample;
        if (!draft.rootFromSample)
            r.rootKey = whole;
        break;
    case SfzOpcode::tune: draft.tune = v; break;
    case SfzOpcode::transpose: draft.transpose = v; break;
    case SfzOpcode::volume: r.volumeDb = v; break;
    // pan=-50 becomes -0.5 and amp_veltrack=100 becomes 1.0.
    case SfzOpcode::pan: r.pan = v / kPercent; break;
    case SfzOpcode::ampVelocityTrack: r.velocityTrack = v / kPercent; break;
    case SfzOpcode::offset: r.offset = static_cast<std::int64_t>(v); break;
    case SfzOpcode::end: draft.lastFrame = static_cast<std::int64_t>(v); break;
    // The number is a code from kLoopModes (or kTriggers for trigger below), so casting it back
    // yields a valid enumerator.
    case SfzOpcode::loopMode: r.loop = static_cast<RegionLoop>(whole); break;
    case SfzOpcode::loopStart: r.loopStart = static_cast<std::int64_t>(v); break;
    case SfzOpcode::loopEnd: draft.loopLastFrame = static_cast<std::int64_t>(v); break;
    case SfzOpcode::trigger: r.trigger = static_cast<RegionTrigger>(whole); break;
    case SfzOpcode::group: r.chokeGroup = whole; break;
    case SfzOpcode::offBy: r.offBy = whole; break;
    case SfzOpcode::sequenceLength: r.sequenceLength = whole; break;
    case SfzOpcode::sequencePosition: r.sequencePosition = whole; break;
    case SfzOpcode::loRandom: r.randomLow = v; break;
    case SfzOpcode::hiRandom: r.randomHigh = v; break;
    case SfzOpcode::ampegDelay: r.envelope.delay = v; break;
    case SfzOpcode::ampegAttack: r.envelope.attack = v; break;
    case SfzOpcode::ampegHold: r.envelope.hold = v; break;
    case SfzOpcode::ampegDecay: r.envelope.decay = v; break;
    case SfzOpcode::ampegSustain: r.envelope.sustain = v / kPercent; break;
    case SfzOpcode::ampegRelease: r.envelope.release = v; break;
    case SfzOpcode::switchLoKey: r.switchLow = whole; break;
    case SfzOpcode::switchHiKey: r.switchHigh = whole; break;
    case SfzOpcode::switchLast: r.switchLast = whole; break;
    case SfzOpcode::switchDefault: r.switchDefault = whole; break;
    case SfzOpcode::polyphony: r.polyphony = whole; break;
    }
}

} // namespace

// instrument refers to the element just added to importSource.instruments, so that vector must not
// grow while the builder is in use, or the reference dangles.
SfzInstrumentBuilder::SfzInstrumentBuilder(const std::string& sfzPath, ImportSource& importSource,
    BoundedReport& boundedReport)
    : folder(folderOf(sfzPath)), source(importSource), instrument(importSource.instruments.emplace_back()),
      report(boundedReport)
{
}

void SfzInstrumentBuilder::header(std::string_view name)
{
    endRegion();
    name = trimmed(name);
    if (name == "control") {
        level = Level::control;
        // A later <control> without default_path resets sample paths to the SFZ file's own folder.
        defaultPath.clear();
    } else if (name == "global") {
        level = Level::global;
        // A new <global> also drops whatever the earlier <master> and <group> said; a <master>
        // drops only the group's settings.
        global.clear();
        master.clear();
        group.clear();
    } else if (name == "master") {
        level = Level::master;
        master.clear();
        group.clear();
    } else if (name == "group") {
        level = Level::group;
        group.clear();
    } else if (name == "region") {
        // The region list is already empty here, because endRegion cleared it.
        level = Level::region;
    } else {
        // Its opcodes belong to something the import cannot hold (curves,
        // effects, MIDI settings): counted with the header, not one by one.
        level = Level::unsupported;
        // The whole header is counted once under "<name>"; its opcodes are then dropped silently
        // by opcode().
        report.unsupported("<" + toValidUtf8(std::string(name)) + ">");
    }
}

void SfzInstrumentBuilder::opcode(std::string_view name, std::string_view value)
{
    if (level == Level::unsupported)
        return;
    if (level == Level::none) {
        // Reported once per file, however many such opcodes there are.
        if (!opcodesBeforeHeaderReported)
            report.warn("opcodes before the first header were ignored");
        opcodesBeforeHeaderReported = true;
        return;
    }
    auto setting = parseSetting(name, value, report);
    if (!setting)
        return;
    // default_path is accepted only inside <control>, and <control> accepts nothing else. The name
    // has matched the opcode table, so it is plain ASCII and needs no UTF-8 repair.
    if ((level == Level::control) != (setting->opcode == SfzOpcode::defaultPath)) {
        report.unsupported(std::string(name) + (level == Level::control ? " in <control>" : " outside <control>"));
        return;
    }
    switch (level) {
    case Level::control: defaultPath = setting->text; break;
    case Level::global: global.push_back(std::move(*setting)); break;
    case Level::master: master.push_back(std::move(*setting)); break;
    case Level::group: group.push_back(std::move(*setting)); break;
    case Level::region: region.push_back(std::move(*setting)); break;
    case Level::none:
    case Level::unsupported: break;
    }
}

void SfzInstrumentBuilder::endRegion()
{
    // Does nothing unless a region is open, and it leaves level at none, so a repeated call builds
    // nothing twice.
    if (level != Level::region)
        return;
    Region built;
    // The limit is checked before building, so past 65536 regions no further sample file is
    // opened.
    if (instrument.regions.size() >= kMaxRegions) {
        if (!regionLimitReported)
            report.warn("more than " + std::to_string(kMaxRegions) + " regions; the rest were skipped");
        regionLimitReported = true;
    } else if (buildRegion(built)) {
        instrument.regions.push_back(std::move(built));
    }
    region.clear();
    level = Level::none;
}

void SfzInstrumentBuilder::skipRegion(const std::string& why)
{
    // Only skips without another report line come here; a failing sample path is warned about once
    // in sampleIndex, and '*' samples are counted as unsupported.
    ++regionsSkipped;
    report.warn("a region " + why + " and was skipped");
}

bool SfzInstrumentBuilder::buildRegion(Region& built)
{
    RegionDraft draft;
    // Order is global, master, group, region, so a region's own opcodes override those of its
    // group, and so on.
    for (const auto* settings : { &global, &master, &group, &region }) {
        for (const SfzSetting& setting : *settings)
            apply(setting, draft);
    }
    Region& r = draft.region;
    if (draft.sample.empty()) {
        skipRegion("names no sample");
        return false;
    }
    // A sample name beginning with '*' is not opened as a file; it is counted as unsupported under
    // its full text.
    if (draft.sample[0] == '*') {
        ++regionsSkipped;
        report.unsupported("sample=" + toValidUtf8(draft.sample));
        return false;
    }
    // With folder "/lib/piano", default_path "samples/" and sample "C4.wav", the path is
    // "/lib/piano/samples/C4.wav"; an absolute sample path is used as it stands.
    const std::string path = joinPath(joinPath(folder, defaultPath), draft.sample);
    const int index = sampleIndex(path);
    // No warning here: sampleIndex already warned once for this path.
    if (index < 0) {
        ++regionsSkipped;
        return false;
    }
    const KnownSample& sample = knownSamples[static_cast<std::size_t>(index)];
    if (r.keyLow > r.keyHigh || r.velocityLow > r.velocityHigh) {
        skipRegion("has an empty key or velocity range");
        return false;
    }
    // lorand=0.5 with hirand=0.5 leaves no random range, and seq_position=3 with seq_length=2 is
    // never reached.
    if (r.randomLow >= r.randomHigh || r.sequencePosition > r.sequenceLength) {
        skipRegion("can never be chosen (its random range is empty or its seq_position is past seq_length)");
        return false;
    }
    // Done after all levels are applied, so "sample" takes effect at whichever level it was given,
    // unless a later key= cancelled it.
    if (draft.rootFromSample)
        r.rootKey = sample.rootKey;
    // tune=20 with transpose=-2 gives 20 - 200 = -180 cents.
    r.tuneCents = draft.tune + kCentsPerSemitone * draft.transpose;
    if (r.offset >= sample.frames) {
        skipRegion("starts past the end of its sample");
        return false;
    }
    if (draft.lastFrame >= 0) {
        // end=999 gives an exclusive end of 1000, cut to the sample's length (500 if it has 500
        // frames); end=-1 leaves the region playing to the sample's end.
        r.end = std::min(draft.lastFrame + 1, sample.frames);
        if (r.end <= r.offset) {
            skipRegion("ends before it starts");
            return false;
        }
    }
    if (r.loopStart >= 0 || draft.loopLastFrame >= 0) {
        // loop_end=999 becomes 1000, cut to the sample's frames. Without loop_end, loopEnd stays
        // -1 while loop_start is kept.
        r.loopEnd = draft.loopLastFrame >= 0 ? std::min(draft.loopLastFrame + 1, sample.frames) : -1;
        if (r.loopStart >= sample.frames || (r.loopEnd >= 0 && r.loopStart >= r.loopEnd)) {
            report.warn("a region's loop is empty or outside its sample; the sample's own loop is used");
            // Both are cleared so the sample's own loop applies instead of half of a bad one.
            r.loopStart = r.loopEnd = -1;
        }
    }
    r.sample = sample.source;
    built = r;
    return true;
}

int SfzInstrumentBuilder::sampleIndex(const std::string& path)
{
    // Failed paths are cached too, as -1, so each bad file is opened and reported only once.
    const auto seen = samplesByPath.find(path);
    if (seen != samplesByPath.end())
        return seen->second;
    OpenedSample opened = openSampleFile(path);
    const std::string shown = toValidUtf8(path);
    int index = -1;
    if (!opened.ok) {
        report.warn("sample " + shown + " " + opened.reason + "; its regions were skipped");
    } else {
        if (!isValidUtf8(path))
            report.warn("sample " + shown + " has a name that is not UTF-8; it is used as its bytes");
        KnownSample known { {}, opened.frames, opened.rootKey };
        // A WAV that stays on disk is named by its path; other audio is decoded, appended to
        // source.samples under the file's stem, and named by its index there.
        if (opened.stays()) {
            known.source.wavPath = opened.wavPath;
        } else {
            opened.decoded.name = fileStem(path);
            known.source.decoded = static_cast<int>(source.samples.size());
            source.samples.push_back(std::move(opened.decoded));
        }
        index = static_cast<int>(knownSamples.size());
        knownSamples.push_back(std::move(known));
    }
    // Stored whether the open succeeded or not, which keeps later regions from reopening the file.
    samplesByPath.emplace(path, index);
    return index;
}

void SfzInstrumentBuilder::finish()
{
    endRegion();
    // One summing line covering every kind of skip, including the ones that gave no warning of
    // their own.
    if (regionsSkipped > 0)
        report.warn(std::to_string(regionsSkipped) + " regions were skipped in all");
}

} // namespace kovwin::importer::sfz
