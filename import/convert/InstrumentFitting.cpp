#include "import/convert/InstrumentFitting.h"

#include "data/engine/DefaultPlayerLayout.h"
#include "engine/files/TakFileInput.h"
#include "engine/voice/MVoicePool.h"
#include "import/convert/ChokeGroups.h"
#include "import/convert/SafeName.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace kovwin::importer {

namespace {

constexpr int kLowestKey = 0;
constexpr int kHighestKey = 127;
// A sustain level of nothing, in dB: far below what anyone hears, and a
// level the engine's dB-to-gain conversion still takes.
constexpr double kSilentSustainDb = -120.0;
// Limits that keep hostile numbers out of the zone record's floats.
constexpr double kMaxEnvelopeMs = 1.0e6;
constexpr double kMaxLevelDb = 48.0;
constexpr double kMaxTuneCents = 12800.0;
constexpr double kFullKeyTrackCents = 100.0;
constexpr double kSameValue = 1e-6;
// The engine's decay approaches the sustain level exponentially, with the
// decay time as its time constant: toward a silent sustain it falls
// 20 log10(e) dB per time constant. A source whose decay time is that of a
// fall of so many dB (AmpEnvelope::decayFallDb) is given the time constant
// that falls at the same rate.
const double kEngineDecayDbPerTimeConstant = 20.0 / std::log(10.0);
// The engine has no hold: a source's hold (full level before the decay) is
// folded into a slower decay, so that the engine's level has fallen this far
// when the source's has, at the end of its hold plus the part of its decay
// that falls as far. The first few dB of a fall are what a held note is
// heard by; a smaller figure would let a short decay after a long hold fall
// too slowly afterwards.
constexpr double kHoldFoldDb = 10.0;

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

float boundedFloat(double value, double low, double high)
{
    return static_cast<float>(std::clamp(finiteOr(value, 0.0), low, high));
}

enum class Choice { stack, roundRobin, random };

// What must differ between two regions for them to need separate groups.
struct GroupKey {
    int switchKey = -1; // -1: always active
    bool release = false;
    Choice choice = Choice::stack;
    int sequenceLength = 1;

    bool operator<(const GroupKey& o) const
    {
        return std::tie(switchKey, release, choice, sequenceLength) < std::tie(o.switchKey, o.release, o.choice, o.sequenceLength);
    }
};

bool hasRandomRange(const Region& r)
{
    return r.randomLow > kSameValue || r.randomHigh < 1.0 - kSameValue;
}

std::string groupName(const GroupKey& key)
{
    std::string name = key.switchKey >= 0 ? "Key switch " + std::to_string(key.switchKey) : "Main";
    if (key.release)
        name += ", release";
    if (key.choice == Choice::roundRobin)
        name += ", round robin of " + std::to_string(key.sequenceLength);
    else if (key.choice == Choice::random)
        name += ", random";
    return name;
}

PlayMode playModeOf(Choice choice)
{
    switch (choice) {
    case Choice::roundRobin: return PlayMode::roundRobin;
    case Choice::random: return PlayMode::totalRandom;
    case Choice::stack: break;
    }
    return PlayMode::stack;
}

// Counts, per remark, the regions it concerns.
class Remarks {
public:
    void note(const std::string& what) { ++counts[what]; }
    std::vector<std::string> lines(const std::string& instrument) const
    {
        std::vector<std::string> out;
        for (const auto& [what, count] : counts)
            out.push_back(instrument + ": " + what + " (" + std::to_string(count) + (count == 1 ? " region)" : " regions)"));
        return out;
    }
    void line(const std::string& text) { extra.push_back(text); }
    const std::vector<std::string>& extraLines() const { return extra; }

private:
    std::map<std::string, int> counts;
    std::vector<std::string> extra;
};

struct LoopFit {
    LoopMode mode = LoopMode::none;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

LoopFit fitLoop(const Region& region, const SampleFacts& facts, std::int64_t playStart, std::int64_t playEnd, Remarks& remarks)
{
    LoopFit fit;
    bool wantLoop = false;
    switch (region.loop) {
    case RegionLoop::sampleDefault: wantLoop = facts.hasLoop; break;
    case RegionLoop::none: break;
    case RegionLoop::oneShot: fit.mode = LoopMode::oneShot; return fit;
    case RegionLoop::continuous: wantLoop = true; break;
    case RegionLoop::sustain:
        wantLoop = true;
        remarks.note("loop until release keeps looping through the release");
        break;
    }
    if (!wantLoop)
        return fit;
    if (region.loopStart >= 0 && region.loopEnd >= 0) {
        fit.start = region.loopStart;
        fit.end = region.loopEnd;
    } else if (facts.hasLoop) {
        fit.start = facts.loopStart;
        fit.end = facts.loopEnd;
    } else {
        fit.start = playStart;
        fit.end = playEnd;
    }
    if (fit.start < playStart || fit.start >= fit.end || fit.end > playEnd) {
        remarks.note("loop outside the played part of its sample: played without a loop");
        return {};
    }
    fit.mode = LoopMode::loop;
    return fit;
}

double engineDecayMs(const AmpEnvelope& e, Remarks& remarks)
{
    double seconds = std::max(finiteOr(e.decay, 0.0), 0.0);
    const double hold = std::max(finiteOr(e.hold, 0.0), 0.0);
    const bool holds = hold > 0.0 && finiteOr(e.sustain, 1.0) < 1.0;
    if (holds)
        remarks.note("envelope hold folded into a slower decay");
    const double fallDb = finiteOr(e.decayFallDb, 0.0);
    if (fallDb > 0.0) {
        if (holds)
            seconds += hold * fallDb / kHoldFoldDb;
        return seconds * 1000.0 * kEngineDecayDbPerTimeConstant / fallDb;
    }
    // A time to reach the sustain level: the engine gets most of the way
    // there in one time constant, which the hold lengthens.
    return (seconds + (holds ? hold : 0.0)) * 1000.0;
}

// The zone of one region, or false when the region cannot sound (why is noted).
bool fitZone(const Region& region, const SampleFacts& facts, MZoneSettings& z, Remarks& remarks)
{
    if (region.keyLow > region.keyHigh || region.keyHigh < kLowestKey || region.keyLow > kHighestKey
        || region.velocityLow > region.velocityHigh || region.velocityHigh < 0 || region.velocityLow > 127) {
        remarks.note("no key or velocity plays it: left out");
        return false;
    }
    if (region.offset < 0 || region.offset >= facts.frames) {
        remarks.note("starts past the end of its sample: left out");
        return false;
    }
    const std::int64_t playStart = region.offset;
    const std::int64_t playEnd = region.end < 0 ? facts.frames : std::clamp(region.end, playStart + 1, facts.frames);

    z = writer::defaultZoneSettings();
    z.keyLow = std::max(region.keyLow, kLowestKey);
    z.keyHigh = std::min(region.keyHigh, kHighestKey);
    z.velocityLow = std::max(region.velocityLow, 0);
    z.velocityHigh = std::min(region.velocityHigh, 127);
    // Whole semitones beyond the key range are as good a root as any: the
    // engine only takes note minus root key.
    z.rootKey = std::clamp(region.rootKey, -kHighestKey, 2 * kHighestKey);
    z.fineTune = boundedFloat(region.tuneCents, -kMaxTuneCents, kMaxTuneCents);
    if (std::fabs(finiteOr(region.keyTrackCents, kFullKeyTrackCents)) < kSameValue)
        z.fixedPitch = 1;
    else if (std::fabs(finiteOr(region.keyTrackCents, kFullKeyTrackCents) - kFullKeyTrackCents) > kSameValue)
        remarks.note("key tracking other than 100 cents per key played as 100");
    z.volume = boundedFloat(region.volumeDb, -kMaxLevelDb * 4, kMaxLevelDb);
    z.pan = boundedFloat(region.pan, -1.0, 1.0);
    const double velocityTrack = finiteOr(region.velocityTrack, 1.0);
    if (std::fabs(velocityTrack) < kSameValue)
        z.ignoreVelocity = 1;
    else if (std::fabs(velocityTrack - 1.0) > kSameValue)
        remarks.note("partial or inverted velocity tracking played as full");

    z.start = static_cast<std::uint64_t>(playStart);
    z.end = static_cast<std::uint64_t>(playEnd);
    const LoopFit loop = fitLoop(region, facts, playStart, playEnd, remarks);
    z.loopMode = codeOf(loop.mode);
    if (loop.mode == LoopMode::loop) {
        z.loopStart = static_cast<std::uint64_t>(loop.start);
        z.loopEnd = static_cast<std::uint64_t>(loop.end);
    } else {
        z.loopStart = z.start;
        z.loopEnd = z.end;
    }

    const AmpEnvelope& e = region.envelope;
    z.attack = boundedFloat(e.attack * 1000.0, 0.0, kMaxEnvelopeMs);
    z.decay = boundedFloat(engineDecayMs(e, remarks), 0.0, kMaxEnvelopeMs);
    z.release = boundedFloat(e.release * 1000.0, 0.0, kMaxEnvelopeMs);
    const double sustain = finiteOr(e.sustain, 1.0);
    z.sustain = static_cast<float>(sustain > 0.0 ? std::clamp(20.0 * std::log10(sustain), kSilentSustainDb, 0.0) : kSilentSustainDb);
    if (finiteOr(e.delay, 0.0) > 0.0)
        remarks.note("envelope delay not imported");
    return true;
}

GroupKey groupKeyOf(const Region& region, Remarks& remarks)
{
    GroupKey key;
    if (region.switchLast >= kLowestKey && region.switchLast <= kHighestKey)
        key.switchKey = region.switchLast;
    else if (region.switchLast >= 0)
        remarks.note("key switch outside the keyboard: always active");
    key.release = region.trigger == RegionTrigger::release;
    if (region.sequenceLength > 1) {
        key.choice = Choice::roundRobin;
        key.sequenceLength = region.sequenceLength;
        if (hasRandomRange(region))
            remarks.note("both round robin and random: played in round robin");
    } else if (hasRandomRange(region)) {
        key.choice = Choice::random;
    }
    return key;
}

// The engine's round robin takes position 1 of a cell first, then 2, ...,
// then 0: the last of the sequence goes first in the zone list so that the
// sequence plays from its first position.
int roundRobinOrder(const Region& region)
{
    const int position = std::clamp(region.sequencePosition, 1, region.sequenceLength);
    return position == region.sequenceLength ? 0 : position;
}

std::int32_t polyphonyOf(const ImportedInstrument& instrument, const std::string& shownName, Remarks& remarks)
{
    int most = 0;
    bool differ = false;
    for (const Region& r : instrument.regions) {
        if (r.polyphony <= 0)
            continue;
        differ = differ || (most != 0 && r.polyphony != most);
        most = std::max(most, r.polyphony);
    }
    if (most == 0)
        return MInstrumentSettings::defaults().polyphony;
    if (differ)
        remarks.line(shownName + ": voice limits of parts of the instrument apply to the whole instrument, as the largest");
    if (most > MVoicePool::kMaxPolyphony)
        remarks.line(shownName + ": polyphony " + std::to_string(most) + " limited to " + std::to_string(MVoicePool::kMaxPolyphony));
    return std::min(most, MVoicePool::kMaxPolyphony);
}

ChokeGroups chokeGroupsOf(const ImportedInstrument& instrument, const std::string& shownName, Remarks& remarks)
{
    ChokeGroups choke;
    for (const Region& r : instrument.regions) {
        if (r.offBy == 0)
            continue;
        if (r.chokeGroup == 0) {
            remarks.note("silenced by another group but in none itself: not silenced");
            continue;
        }
        choke.addSilencing(r.chokeGroup, r.offBy);
    }
    for (const auto& set : choke.inexact()) {
        std::string names;
        for (int g : set)
            names += (names.empty() ? "" : ", ") + std::to_string(g);
        remarks.line(shownName + ": choke groups " + names + " silence each other, and themselves, in every direction");
    }
    return choke;
}

void noteUnequalRandomRanges(const std::vector<const Region*>& regions, Remarks& remarks, const std::string& instrument)
{
    double width = -1.0;
    for (const Region* r : regions) {
        const double w = r->randomHigh - r->randomLow;
        if (width >= 0.0 && std::fabs(w - width) > kSameValue) {
            remarks.line(instrument + ": random choices of unequal chance played with equal chance");
            return;
        }
        width = w;
    }
}

} // namespace

FittedInstrument fitInstrument(const ImportedInstrument& instrument, const std::string& author,
    const std::string& info, const SampleFactsLookup& factsOf)
{
    Remarks remarks;
    FittedInstrument fitted;
    const std::string shownName = boundedText(instrument.name, kMaxNameBytes);
    writer::InstrumentSpec& spec = fitted.spec;
    spec.name = boundedText(instrument.name, kTakTextLimit);
    spec.author = boundedText(author, kTakTextLimit);
    spec.info = boundedText(info, kTakTextLimit);
    spec.layout.assign(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);

    int defaultSwitch = -1;
    for (const Region& r : instrument.regions)
        if (defaultSwitch < 0 && r.switchDefault >= kLowestKey && r.switchDefault <= kHighestKey)
            defaultSwitch = r.switchDefault;

    const std::map<int, int> chokeNumbers = chokeGroupsOf(instrument, shownName, remarks).engineNumbers();

    std::map<GroupKey, std::size_t> groupOf;
    std::vector<GroupKey> keys;
    std::vector<std::vector<const Region*>> regionsOf;
    bool wide = false;
    for (const Region& region : instrument.regions) {
        const SampleFacts* facts = factsOf(region.sample);
        if (facts == nullptr)
            continue;
        if (facts->storedPath.size() > static_cast<std::size_t>(kTakTextLimit)) {
            remarks.note("sample path longer than an instrument holds: left out");
            continue;
        }
        writer::ZoneSpec zone;
        if (!fitZone(region, *facts, zone.settings, remarks))
            continue;
        zone.samplePath = facts->storedPath;
        const auto choke = chokeNumbers.find(region.chokeGroup);
        zone.settings.chokeGroup = region.chokeGroup != 0 && choke != chokeNumbers.end() ? choke->second : 0;
        wide = wide || facts->wide;

        const GroupKey key = groupKeyOf(region, remarks);
        auto [at, added] = groupOf.emplace(key, keys.size());
        if (added) {
            keys.push_back(key);
            regionsOf.emplace_back();
            writer::GroupSpec group;
            group.name = groupName(key);
            group.settings = writer::defaultGroupSettings(key.switchKey < 0 || key.switchKey == defaultSwitch);
            if (key.switchKey >= 0) {
                group.settings.triggerType = codeOf(TriggerType::keySwitch);
                group.settings.triggerKey = key.switchKey;
            }
            group.settings.releaseTrigger = key.release ? 1 : 0;
            group.settings.playMode = codeOf(playModeOf(key.choice));
            spec.groups.push_back(std::move(group));
        }
        spec.groups[at->second].zones.push_back(std::move(zone));
        regionsOf[at->second].push_back(&region);
    }

    for (std::size_t g = 0; g < keys.size(); ++g) {
        if (keys[g].choice == Choice::random)
            noteUnequalRandomRanges(regionsOf[g], remarks, shownName);
        if (keys[g].choice != Choice::roundRobin)
            continue;
        // Reorder zones and their regions together.
        std::vector<std::size_t> order(regionsOf[g].size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return roundRobinOrder(*regionsOf[g][a]) < roundRobinOrder(*regionsOf[g][b]);
        });
        std::vector<writer::ZoneSpec> zones;
        zones.reserve(order.size());
        for (std::size_t i : order)
            zones.push_back(std::move(spec.groups[g].zones[i]));
        spec.groups[g].zones = std::move(zones);
    }

    writer::SampleFormat format;
    format.sixteenBit = !wide;
    format.streaming = true;
    format.polyphony = polyphonyOf(instrument, shownName, remarks);
    spec.settings = writer::defaultInstrumentSettings(format);

    fitted.remarks = remarks.lines(shownName);
    const auto& extra = remarks.extraLines();
    fitted.remarks.insert(fitted.remarks.end(), extra.begin(), extra.end());
    return fitted;
}

} // namespace kovwin::importer
