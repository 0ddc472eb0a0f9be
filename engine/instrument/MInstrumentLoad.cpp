// Reading instrument files ("*.tak") into the engine.
#include "engine/instrument/MInstrument.h"

#include "engine/files/AbandonableReads.h"
#include "engine/files/SamplePath.h"
#include "engine/files/TakFileInput.h"
#include "platform/Utf8File.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace {

constexpr char kMagic[4] = { 'T', 'A', 'K', ' ' };
constexpr std::int32_t kMinimumVersion = 200;
constexpr int kTextLimit = kTakTextLimit;
constexpr int kLayoutLimit = 52428800;
constexpr std::int64_t kBlockHeaderBytes = 24;
// After this many failed look-ups in one load the delegate is not asked
// again: the user is not made to dismiss one dialog per missing sample.
constexpr int kMaxFailedLookups = 3;
constexpr std::size_t kAnswerBytes = 512;
// Embedded block format codes: the bytes per value.
constexpr std::int32_t kBlockFormatInt16 = 2;
constexpr std::int32_t kBlockFormatFloat = 4;

using FileHandle = std::unique_ptr<std::FILE, MInstrument::FileCloser>;

bool hasMagic(TakFileInput& in)
{
    char magic[4] = {};
    return in.readBytes(magic, sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) == 0;
}

// 24 + frames × channels × format from an untrusted block header; -1 when the
// values are negative or the product does not fit in 64 bits.
std::int64_t blockBytes(std::int64_t frames, std::int32_t channels, std::int32_t format)
{
    if (frames < 0 || channels < 0 || format < 0)
        return -1;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(frames, static_cast<std::int64_t>(channels), &bytes)
        || __builtin_mul_overflow(bytes, static_cast<std::int64_t>(format), &bytes)
        || __builtin_add_overflow(bytes, kBlockHeaderBytes, &bytes))
        return -1;
    return bytes;
}

} // namespace

// One load of one file into an engine (the steps of MInstrument::loadFromFile
// after the file is open and the engine cleared).
class InstrumentFileLoader {
public:
    InstrumentFileLoader(MInstrument& target, std::FILE* file, const std::string& path)
        : instrument(target)
        , in(file)
        , instrumentPath(toStoredSeparators(path))
        , samples(&target.memoryHold)
    {
    }

    enum class Result { complete, refused, cancelled, formatMismatch };

    const MSampleCache& memory() const { return samples; }

    Result readHeaderFields(bool& embedded);
    void applyStoredPairs();
    // After the zones: the preload in use (and so each stream buffer) is no
    // longer than the longest zone can use.
    void limitPreloadToZones();
    // After the zones: the voice pool, its stream buffers as wide as the
    // widest zone needs.
    void createVoicesForZones();
    Result readGroups(bool embedded);

private:
    bool readZone(MGroup& group, bool embedded, int groupIndex, int groupCount, int zoneIndex, int zoneCount, Result& result);
    std::unique_ptr<MZone> createEmbeddedZone(const std::string& samplePath, Result& result);
    bool readZoneSettingsOver(MZone& zone);
    void addFittedZone(MGroup& group, std::unique_ptr<MZone> zone);
    void askForMissingSample(MGroup& group, const std::string& missingPath);

    MInstrument& instrument;
    TakFileInput in;
    std::string instrumentPath;
    std::map<std::string, std::int64_t> blockPositions; // keyed on the stored bytes
    // The longest preload any zone of the file can use, kept or not.
    std::int64_t longestUsefulPreload = 0;
    // Zones naming the same sample share one decoded copy in memory mode.
    MSampleCache samples;
    int failedLookups = 0;
};

InstrumentFileLoader::Result InstrumentFileLoader::readHeaderFields(bool& embedded)
{
    std::int32_t version = 0;
    if (!hasMagic(in) || !in.readInt32(version) || version < kMinimumVersion)
        return Result::refused;

    std::uint8_t embeddedFlag = 0;
    in.readUint8(embeddedFlag);
    embedded = embeddedFlag != 0;
    in.readString(kTextLimit, instrument.instrumentName);
    in.readString(kTextLimit, instrument.instrumentAuthor);
    MInstrumentSettings stored;
    if (in.readBytes(&stored, sizeof stored))
        instrument.instrumentSettings = stored;
    in.readString(kTextLimit, instrument.info);

    std::int32_t imageLength = 0;
    if (in.readInt32(imageLength)) {
        // A negative length or one beyond the file cannot be a picture: the
        // file is refused like one with a bad magic.
        if (imageLength < 0 || imageLength > in.remaining())
            return Result::refused;
        if (imageLength > 0) {
            auto bytes = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(imageLength));
            if (in.readBytes(bytes.get(), static_cast<std::size_t>(imageLength))) {
                instrument.image = std::move(bytes);
                instrument.imageBytes = imageLength;
            }
        }
    }
    in.readString(kLayoutLimit, instrument.layout);

    std::int32_t listCount = 0;
    in.readInt32(listCount);
    std::string unused;
    for (std::int32_t i = 0; i < listCount && !in.ended(); ++i)
        in.readString(kTextLimit, unused);
    return Result::complete;
}

void InstrumentFileLoader::applyStoredPairs()
{
    MInstrumentSettings& s = instrument.instrumentSettings;
    // The stored value stays as it is (it is saved again with the state);
    // only the value in use is bounded to what the voices can stream with.
    s.preloadFrames = std::clamp(s.storedPreloadFrames, MDSVoice::kMinBufferFrames, MDSVoice::kMaxBufferFrames);
    s.sixteenBitSamples = s.storedSixteenBitSamples;
    s.diskStreaming = s.storedDiskStreaming;
    // createVoices bounds the pool size it builds.
    s.polyphony = s.storedPolyphony;
    // The old pool goes now; the new one is built once the zones say how
    // wide its stream buffers must be.
    instrument.deleteVoices();
}

void InstrumentFileLoader::limitPreloadToZones()
{
    MInstrumentSettings& s = instrument.instrumentSettings;
    const auto frames = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(longestUsefulPreload, MDSVoice::kMinBufferFrames, s.preloadFrames));
    if (frames == s.preloadFrames)
        return;
    s.preloadFrames = frames;
    for (const auto& group : instrument.groups)
        for (const auto& zone : group->zones)
            zone->shortenPreload(frames);
}

void InstrumentFileLoader::createVoicesForZones()
{
    bool stereo = false;
    for (const auto& group : instrument.groups)
        for (const auto& zone : group->zones)
            stereo = stereo || !zone->mono;
    const int streamChannels = stereo ? 2 : 1;
    // Over the budget the voices are only counted; the load then fails.
    if (samples.reserve(MVoicePool::bytesFor(instrument.voiceFormat(streamChannels))))
        instrument.createVoices(streamChannels);
}

InstrumentFileLoader::Result InstrumentFileLoader::readGroups(bool embedded)
{
    std::int32_t groupCount = 0;
    in.readInt32(groupCount);
    Result result = Result::complete;
    for (std::int32_t gi = 0; gi < groupCount && !in.ended(); ++gi) {
        std::string groupName;
        if (!in.readString(kTextLimit, groupName))
            break;
        MGroup* group = instrument.addGroup(groupName);
        MGroupSettings stored;
        if (in.readBytes(&stored, sizeof stored))
            group->settings = stored;
        const bool storedActive = takeActivationRequest(group->settings);

        std::int32_t zoneCount = 0;
        in.readInt32(zoneCount);
        for (std::int32_t zi = 0; zi < zoneCount && !in.ended(); ++zi) {
            if (!readZone(*group, embedded, gi, groupCount, zi, zoneCount, result))
                return result;
        }
        group->updateZones();
        if (storedActive)
            instrument.activateGroup(group);
    }
    return result;
}

bool InstrumentFileLoader::readZone(MGroup& group, bool embedded, int gi, int groupCount, int zi, int zoneCount, Result& result)
{
    std::string samplePath;
    if (!in.readString(kTextLimit, samplePath))
        return true;
    const std::string resolved = toOpenablePath(resolveSamplePath(samplePath, instrumentPath));

    samples.reserve(sizeof(MZone));
    std::unique_ptr<MZone> zone;
    if (embedded) {
        zone = createEmbeddedZone(samplePath, result);
        if (result != Result::complete)
            return false;
        if (!zone)
            return true; // the block does not fit in the file: the load ends here
    } else {
        zone = std::make_unique<MZone>(instrument.zoneContext(), canNameFileHere(resolved) ? resolved : std::string(), nullptr, 0,
                                       &samples);
    }

    if (instrument.delegate != nullptr) {
        const float fraction = static_cast<float>(zi) / static_cast<float>(zoneCount) / static_cast<float>(groupCount)
            + static_cast<float>(gi) / static_cast<float>(groupCount);
        if (!instrument.delegate->loadProgress(fraction, group.name, samplePath) || readsAbandoned()) {
            zone.reset();
            result = Result::cancelled;
            return false;
        }
    }

    if (zone->loaded) {
        if (readZoneSettingsOver(*zone))
            addFittedZone(group, std::move(zone));
        return true;
    }
    zone.reset(); // stops every voice before the next zone is tried
    askForMissingSample(group, resolved);
    return true;
}

std::unique_ptr<MZone> InstrumentFileLoader::createEmbeddedZone(const std::string& samplePath, Result& result)
{
    const std::int64_t here = in.position();
    const auto shared = blockPositions.find(samplePath);
    if (shared != blockPositions.end()) {
        auto zone = std::make_unique<MZone>(instrument.zoneContext(), std::string(), in.stream(), shared->second, &samples);
        in.seek(here);
        return zone;
    }

    std::int32_t format = 0, rate = 0, channels = 0, reserved = 0;
    std::int64_t frames = 0;
    if (!in.readInt32(format) || !in.readInt32(rate) || !in.readInt32(channels) || !in.readInt32(reserved)
        || !in.readBytes(&frames, sizeof frames))
        return nullptr;
    const std::int64_t size = blockBytes(frames, channels, format);
    if (size < 0 || size > in.size() - here) {
        in.end();
        return nullptr;
    }
    // Zones read their data in the instrument's format: a block in the other
    // one would play as silence.
    const std::int32_t instrumentFormat =
        instrument.instrumentSettings.sixteenBitSamples != 0 ? kBlockFormatInt16 : kBlockFormatFloat;
    if ((format == kBlockFormatInt16 || format == kBlockFormatFloat) && format != instrumentFormat) {
        result = Result::formatMismatch;
        return nullptr;
    }
    blockPositions.emplace(samplePath, here);
    auto zone = std::make_unique<MZone>(instrument.zoneContext(), std::string(), in.stream(), here, &samples);
    // The zone has read from the shared stream: continue after the block.
    in.seek(here + size);
    return zone;
}

bool InstrumentFileLoader::readZoneSettingsOver(MZone& zone)
{
    MZoneSettings stored;
    if (!in.readBytes(&stored, sizeof stored))
        return false;
    zone.settings = stored;
    return true;
}

void InstrumentFileLoader::addFittedZone(MGroup& group, std::unique_ptr<MZone> zone)
{
    // Fitting may read sample data through the shared stream of an embedded
    // file; the file position must come back for the next record.
    const std::int64_t resume = in.position();
    zone->fitToSample();
    in.seek(resume);
    longestUsefulPreload = std::max(longestUsefulPreload, zone->usefulPreloadFrames());
    // Over the budget the zone has been counted; keeping it would only grow
    // memory for a load that is going to fail.
    if (samples.overBudget())
        return;
    group.addZone(zone.release());
}

void InstrumentFileLoader::askForMissingSample(MGroup& group, const std::string& missingPath)
{
    TakDelegate* delegate = instrument.delegate;
    if (delegate == nullptr || failedLookups >= kMaxFailedLookups) {
        in.skip(sizeof(MZoneSettings));
        return;
    }
    char answer[kAnswerBytes] = {};
    delegate->locateMissingSample(missingPath, answer);
    // The answer is the delegate's to write, but never read past the buffer.
    answer[kAnswerBytes - 1] = '\0';
    if (answer[0] != '\0') {
        auto replacement = std::make_unique<MZone>(instrument.zoneContext(), std::string(answer), nullptr, 0, &samples);
        if (replacement->loaded) {
            if (readZoneSettingsOver(*replacement))
                addFittedZone(group, std::move(replacement));
            return;
        }
    }
    in.skip(sizeof(MZoneSettings));
    ++failedLookups;
}

bool MInstrument::loadFromFile(const std::string& utf8Path)
{
    loadFailure = MLoadFailure{};
    FileHandle file(platform::openUtf8File(utf8Path, "rb"));
    if (!file) {
        loadFailure.reason = MLoadFailure::Reason::cannotOpen;
        return false;
    }

    // The streaming thread stays out of this engine until the new voices and
    // zones are complete, on every way out of the load.
    StreamServiceGate::LoadingScope loading(streamGate);
    AbandonableReadsScope abandonable(loadAbandon);
    // A load that fails past the header leaves an empty engine with the
    // smallest voice pool rather than a half-built one.
    auto leaveEmpty = [this](MLoadFailure::Reason reason) {
        clear();
        instrumentSettings.polyphony = 1;
        try {
            instrumentSettings.polyphony = voicePool.create(emptyInstrumentVoiceFormat());
        } catch (const std::bad_alloc&) {
            deleteVoices();
        }
        loadFailure.reason = reason;
        return false;
    };
    try {
        clear();
        resetControllers();

        InstrumentFileLoader loader(*this, file.get(), utf8Path);
        bool embedded = false;
        if (loader.readHeaderFields(embedded) != InstrumentFileLoader::Result::complete) {
            loadFailure.reason = readsAbandoned() ? MLoadFailure::Reason::cancelled : MLoadFailure::Reason::notAnInstrument;
            return false;
        }
        loader.applyStoredPairs();
        // Embedded zones read their blocks from this stream for as long as
        // they exist; the engine holds it from now on, so that every way out
        // (a clear, an exception) closes it only after the zones are gone.
        if (embedded)
            embeddedFile = std::move(file);

        auto result = loader.readGroups(embedded);
        if (!embedded)
            file.reset();
        loader.limitPreloadToZones();
        if (result != InstrumentFileLoader::Result::cancelled && !readsAbandoned())
            loader.createVoicesForZones();
        // An abandoned read ends the file early, like a short one: not a
        // complete instrument.
        if (readsAbandoned())
            result = InstrumentFileLoader::Result::cancelled;
        if (loader.memory().overBudget()) {
            loadFailure.bytesNeeded = loader.memory().neededBytes();
            loadFailure.budgetBytes = MMemoryBudget::limit();
            const std::uint64_t everyone = MMemoryBudget::heldBytes();
            loadFailure.heldByOthers = everyone - std::min(everyone, memoryHold.bytes());
            return leaveEmpty(MLoadFailure::Reason::overMemoryBudget);
        }
        if (result == InstrumentFileLoader::Result::formatMismatch)
            return leaveEmpty(MLoadFailure::Reason::sampleFormatMismatch);
        if (result == InstrumentFileLoader::Result::cancelled) {
            // Building the file's pool could take long; whoever cancelled
            // is waiting.
            instrumentSettings.polyphony = 1;
            instrumentSettings.polyphony = voicePool.create(emptyInstrumentVoiceFormat());
            loadFailure.reason = MLoadFailure::Reason::cancelled;
            return false;
        }

        if (activeGroupList().empty() && !groups.empty())
            activateGroup(groups.front().get());
        current = groups.empty() ? nullptr : groups.front().get();
        applySettings();
        return true;
    } catch (const std::bad_alloc&) {
        // Memory ran out inside the budget: the load fails as a whole, never
        // with zones missing.
        return leaveEmpty(MLoadFailure::Reason::outOfMemory);
    }
}

std::int32_t MInstrument::readHeader(const std::string& utf8Path, std::string& out, bool wantAuthor)
{
    // A file that is refused leaves out as it was.
    std::string name = out, author = out;
    const std::int32_t colour = readHeader(utf8Path, name, author);
    out = wantAuthor ? author : name;
    return colour;
}

std::int32_t MInstrument::readHeader(const std::string& utf8Path, std::string& name, std::string& author)
{
    FileHandle file(platform::openUtf8File(utf8Path, "rb"));
    if (!file)
        return 0;
    TakFileInput in(file.get());
    if (!hasMagic(in))
        return 0;
    std::int32_t version = 0;
    std::uint8_t embedded = 0;
    in.readInt32(version);
    in.readUint8(embedded);
    name.clear();
    author.clear();
    in.readString(kTextLimit, name);
    in.readString(kTextLimit, author);
    MInstrumentSettings settingsBlock;
    std::memset(&settingsBlock, 0, sizeof settingsBlock);
    in.readBytes(&settingsBlock, sizeof settingsBlock);
    return settingsBlock.backgroundColour;
}
