/*
 * Opens one zone's sample through an embedded-block or WAV reader and turns its settings into the
 * gains and envelope coefficients that voices read. open takes the file's length, loop and unity
 * note as starting settings. It then loads either the whole sample, shared through the load's
 * cache, or a streaming preload. fitToSample later clamps edited settings and refills the pre-loop
 * frames and the preload. Every allocation is first reserved in the cache's account; a refused
 * reservation leaves the zone without data while the load goes on counting. streamRead, loadWhole
 * and the pre-loop fill each reopen the reader, read, and close it again.
 */
#include "engine/model/MZone.h"

#include "engine/files/MEmbeddedSoundFile.h"
#include "engine/model/MGroup.h"
#include "engine/model/MInstrumentContext.h"
#include "engine/files/MWaveFile.h"
#include "engine/dsp/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Starting envelope of a freshly opened sample: a short release so that a
// note-off never clicks.
// Missing envelope times that would make a segment jump: a sustain below
// 0 dB needs a decay, and a release of 0 is only allowed for one-shot zones.
constexpr float kShortestSegmentMs = 1.0f;
// A group volume this low silences its zones.
constexpr float kGroupSilenceDb = -30.0f;
// The group's sustain scale adds this many dB per unit above 1.
constexpr float kSustainScaleDb = 30.0f;

// Settings hold unsigned frames; values above the int64 maximum are clamped there rather than
// turning negative in the cast.
std::int64_t asFrame(std::uint64_t value)
{
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(value, kLargest));
}

// Values read from instrument files may be NaN or infinite; such a value
// would poison every sample the zone plays.
float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// One-pole coefficient 1 - exp(-1/samples) for a segment of ms milliseconds: 10 ms at 48,000 Hz is
// 480 samples, giving about 0.00208 per sample.
float segmentCoefficient(float ms, float sampleRate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(ms) * sampleRate / 1000.0)));
}

} // namespace

MZone::MZone(const MInstrumentContext* instrument, const std::string& samplePath, std::FILE* container,
             std::int64_t offset, MSampleCache* sampleCache)
    : context(instrument)
    , cache(sampleCache)
{
    // Every setting starts at zero; those open does not fill, such as start, volume, pan and
    // loopCrossfade, stay 0.
    std::memset(&settings, 0, sizeof settings);
    if (context != nullptr) {
        streaming = context->settings.diskStreaming != 0;
        int16Samples = context->settings.sixteenBitSamples != 0;
        preloadFrames = context->settings.preloadFrames;
    } else {
        // Without an instrument, streaming stays off and preloadFrames stays 0.
        int16Samples = true;
    }
    open(samplePath, container, offset);
}

int MZone::outputPair(int numChannels) const
{
    if (numChannels < 2)
        return -1;
    if (group == nullptr)
        return 0;
    // Compared against the pair count, never doubled: file values may be huge.
    const int pair = group->settings.output;
    // Example: 6 channels give 3 pairs, so pairs 0 to 2 are kept and 3, or any negative value,
    // falls back to 0.
    return pair >= 0 && pair < numChannels / 2 ? pair : 0;
}

bool MZone::open(const std::string& samplePath, std::FILE* container, std::int64_t offset)
{
    // Cleared first so a failed reopen leaves the zone not loaded and without the old data.
    loaded = false;
    freeData();
    if (container != nullptr)
        reader = std::make_unique<MEmbeddedSoundFile>();
    else
        reader = std::make_unique<MWaveFile>();
    const bool opened = reader->open(samplePath, container, offset);
    // Embedded blocks are keyed by their offset in the container, WAV files by their path.
    source = container != nullptr ? "\x01block@" + std::to_string(offset) : samplePath;
    mono = reader->channels() == 1;
    sampleRate = reader->sampleRate();
    const std::int64_t frames = reader->frames();
    // Only mono and stereo samples of at least one frame are accepted.
    if (!opened || frames < 1 || (reader->channels() != 1 && reader->channels() != 2)) {
        reader->close();
        return false;
    }

    // end is the last frame, inclusive: a 1,000-frame sample gets end 999.
    settings.end = static_cast<std::uint64_t>(frames - 1);
    settings.loopMode = codeOf(LoopMode::none);
    settings.attack = 0.0f;
    settings.decay = 0.0f;
    settings.sustain = 0.0f;
    settings.release = MZoneSettings::kDefaultReleaseMs;
    // The file's own loop is only a starting value, and the streaming preload
    // below already plays it: take it only when it lies inside the sample.
    const std::int64_t fileLoopStart = reader->loopStart();
    const std::int64_t fileLoopEnd = reader->loopEnd();
    // Example: a loop of 100..900 in a 1,000-frame sample is taken; a loop end of 1,200, or a
    // start equal to the end, falls back to no loop over the whole sample.
    if (reader->hasLoop() && fileLoopStart >= 0 && fileLoopStart < fileLoopEnd && fileLoopEnd <= frames) {
        settings.loopMode = codeOf(LoopMode::loop);
        settings.loopStart = static_cast<std::uint64_t>(fileLoopStart);
        settings.loopEnd = static_cast<std::uint64_t>(fileLoopEnd);
    } else {
        settings.loopStart = 0;
        settings.loopEnd = settings.end;
    }
    if (reader->hasUnityNote())
        settings.rootKey = reader->unityNote();

    const bool dataLoaded = streaming ? loadPreload() : loadWhole();
    if (!dataLoaded) {
        reader->close();
        freeData();
        return false;
    }
    // Coefficients follow the new starting envelope before the zone is marked loaded.
    updateCoefficients();
    loaded = true;
    return true;
}

void MZone::fitToSample()
{
    if (reader == nullptr || reader->frames() < 1)
        return;
    // Example with 1,000 frames, start 1,200, end 5,000 and loop 0..0: end becomes 999, start 999
    // then 998, loopEnd 999 and loopStart 998.
    const auto frames = static_cast<std::uint64_t>(reader->frames());
    MZoneSettings& s = settings;
    if (s.end >= frames)
        s.end = frames - 1;
    if (s.start >= frames)
        s.start = frames - 1;
    // An end of 0 is raised to 1 so that start can stay below it.
    if (s.end == 0)
        s.end = 1;
    if (s.start >= s.end)
        s.start = s.end - 1;
    if (s.loopEnd > s.end)
        s.loopEnd = s.end;
    // A loop that ends at or before start would leave loopStart before start
    // and the streamed playback a negative run: keep it after start.
    if (s.loopEnd <= s.start)
        s.loopEnd = s.start + 1;
    if (s.loopStart < s.start)
        s.loopStart = s.start;
    if (s.loopEnd == 0)
        s.loopEnd = 1;
    if (s.loopStart >= s.loopEnd)
        s.loopStart = s.loopEnd - 1;

    // The pre-loop frames first: the preload's own loop ends are cross-faded
    // toward them.
    if (s.loopCrossfade != 0)
        fillPreLoopBuffer();
    // A streaming zone's preload begins at start, so a changed start needs a reload.
    if (streaming)
        loadPreload();
}

void MZone::freeData()
{
    // Drops only this zone's reference; shared data stays alive while other zones hold it.
    // lastDataFrame -1 makes frameAt return silence.
    data.reset();
    int16View = nullptr;
    floatView = nullptr;
    lastDataFrame = -1;
}

void MZone::useData(std::shared_ptr<MSampleData> shared)
{
    data = std::move(shared);
    // Both views are taken; only the array of the data's format is non-null.
    int16View = data->int16Values.get();
    floatView = data->floatValues.get();
    lastDataFrame = data->frames - 1;
}

void MZone::allocateData(std::int64_t frames)
{
    freeData();
    // The old data is dropped before the new allocation, which may throw std::bad_alloc.
    useData(std::make_shared<MSampleData>(frames, channelCount(), int16Samples));
}

void* MZone::writableData()
{
    if (data == nullptr)
        return nullptr;
    return int16Samples ? static_cast<void*>(data->int16Values.get()) : static_cast<void*>(data->floatValues.get());
}

void MZone::zeroFrom(std::int64_t frame)
{
    // Nothing to do without data or past the last frame; a negative frame zeroes from frame 0.
    if (data == nullptr || frame > lastDataFrame)
        return;
    frame = std::max<std::int64_t>(frame, 0);
    // Value indices: in stereo, frame 10 starts at value 20.
    const auto first = static_cast<std::size_t>(frame * channelCount());
    const auto last = static_cast<std::size_t>(data->frames * channelCount());
    if (int16Samples)
        std::fill(data->int16Values.get() + first, data->int16Values.get() + last, std::int16_t{0});
    else
        std::fill(data->floatValues.get() + first, data->floatValues.get() + last, 0.0f);
}

bool MZone::loadWhole()
{
    if (reader == nullptr)
        return false;
    const std::int64_t frames = reader->frames();
    // A source seen before in this load is reused, including one met over budget, whose null data
    // leaves this zone without data too.
    if (cache != nullptr) {
        bool seen = false;
        auto shared = cache->find(source, frames, channelCount(), int16Samples, seen);
        if (seen) {
            freeData();
            if (shared != nullptr)
                useData(std::move(shared));
            return true;
        }
    }
    // The file is touched only on a cache miss.
    reader->reopen();
    if (!reader->isOpen())
        return false;
    freeData();
    // When the reservation is refused nothing is allocated, yet the null data is still stored so
    // later zones of this source skip it as well.
    if (reserve(frames)) {
        allocateData(frames);
        reader->seek(0);
        const std::int64_t delivered = readFrames(writableData(), frames, 0);
        // A short read leaves the tail silent: 900 of 1,000 frames delivered zeroes frames 900 to
        // 999.
        zeroFrom(delivered);
    }
    reader->close();
    if (cache != nullptr)
        cache->store(source, frames, channelCount(), int16Samples, data);
    return true;
}

std::uint64_t MZone::bytesOf(std::int64_t frames) const
{
    const std::uint64_t valueBytes = int16Samples ? sizeof(std::int16_t) : sizeof(float);
    // Negative frame counts count as 0 bytes. Example: 1,000 stereo int16 frames take 1,000 × 2 ×
    // 2 = 4,000 bytes.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0)) * static_cast<std::uint64_t>(channelCount()) * valueBytes;
}

bool MZone::reserve(std::int64_t frames)
{
    // Without a cache every reservation succeeds.
    return cache == nullptr || cache->reserve(bytesOf(frames));
}

std::int64_t MZone::usefulPreloadFrames() const
{
    if (reader == nullptr)
        return 0;
    // Past the sample's last frame the voice has stopped; the interpolation
    // reads at most this many frames beyond it, and they are silent.
    constexpr std::int64_t kSilentTail = 2;
    // Example: 1,000 frames with start 200 give 800 + 2 = 802; a start past the end gives 2.
    const std::int64_t remaining = reader->frames() - std::min(asFrame(settings.start), reader->frames());
    return remaining + kSilentTail;
}

void MZone::shortenPreload(std::int32_t frames)
{
    // Only shortens: an equal or longer length is ignored.
    if (frames >= preloadFrames)
        return;
    preloadFrames = frames;
    // Reloads only when the preload's length actually changes; a non-looping zone already shorter
    // than the new length keeps its data.
    if (streaming && loaded && dataFrames() != preloadLength())
        loadPreload();
}

std::int64_t MZone::preloadLength() const
{
    const std::int64_t n = preloadFrames;
    // A looping zone's preload repeats the loop and so fills all preloadFrames; the others stop at
    // the sample's end.
    const bool looping = settings.loopMode >= codeOf(LoopMode::loop) && settings.loopStart < settings.loopEnd;
    if (looping || reader == nullptr)
        return n;
    // Example: preloadFrames 4,096 and 802 useful frames give 802; 0 useful frames still give 1.
    return std::clamp<std::int64_t>(usefulPreloadFrames(), 1, n);
}

bool MZone::loadPreload()
{
    // Without a preload length the zone cannot load in streaming mode.
    if (reader == nullptr || preloadFrames < 1)
        return false;
    reader->reopen();
    if (!reader->isOpen())
        return false;
    const std::int64_t length = preloadLength();
    // Data already of the right length is reused and rewritten in place, keeping its reservation.
    if (data == nullptr || dataFrames() != length) {
        // The preload is this zone's own: a reload replaces its reservation.
        if (cache != nullptr)
            cache->release(preloadBytes);
        freeData();
        preloadBytes = bytesOf(length);
        if (!reserve(length)) {
            reader->close();
            return true; // counted only: the load is over its budget
        }
        allocateData(length);
    }
    // Frames the reads do not deliver stay silent.
    zeroFrom(0);
    // streamRead closes the reader when done, so the preload leaves no file open.
    streamRead(asFrame(settings.start), writableData(), length);
    return true;
}

std::int64_t MZone::readFrames(void* dst, std::int64_t frames, std::int64_t atFrame)
{
    if (reader == nullptr || dst == nullptr || frames <= 0 || atFrame < 0)
        return 0;
    // Example: in stereo, atFrame 100 writes from value 200.
    const std::int64_t valueIndex = atFrame * channelCount();
    if (int16Samples)
        return reader->readInt16(static_cast<std::int16_t*>(dst) + valueIndex, frames);
    return reader->readFloat(static_cast<float*>(dst) + valueIndex, frames);
}

std::int64_t MZone::streamRead(std::int64_t position, void* dst)
{
    return streamRead(position, dst, preloadFrames);
}

std::int64_t MZone::streamRead(std::int64_t position, void* dst, std::int64_t n)
{
    // With nothing read, the same position comes back, so the caller does not advance.
    if (reader == nullptr || dst == nullptr || n < 1)
        return position;
    reader->reopen();

    const std::int64_t loopStart = asFrame(settings.loopStart);
    const std::int64_t loopEnd = asFrame(settings.loopEnd);
    // Every mode from loop up wraps the stream (the voice's position wraps only
    // for loop itself).
    const bool looping = settings.loopMode >= codeOf(LoopMode::loop) && loopStart < loopEnd;
    const bool crossfade = settings.loopCrossfade != 0;
    // Negative positions start at frame 0.
    std::int64_t p = std::max<std::int64_t>(position, 0);
    std::int64_t next = p;

    // A position past the loop end folds back into the loop: loop 100..200 and position 250 give
    // 150.
    if (looping && p >= loopEnd)
        p = loopStart + (p - loopEnd) % (loopEnd - loopStart);

    // Only a request that runs past the loop end is split; any other takes one straight read.
    if (looping && n > loopEnd - p) {
        // The run up to the loop end, then whole loop runs, then the start of
        // one more: exactly n frames whatever the loop's length.
        const std::int64_t loopLength = loopEnd - loopStart;
        // Example: loop 100..200, p 150 and n 330 give firstRun 50, rest 280, two whole runs of
        // 100 and a tail of 80, for 50 + 200 + 80 = 330 frames.
        const std::int64_t firstRun = loopEnd - p;
        const std::int64_t rest = n - firstRun;
        const std::int64_t wholeRuns = rest / loopLength;
        const std::int64_t tail = rest % loopLength;
        std::int64_t written = 0;

        reader->seek(p);
        readFrames(dst, firstRun, 0);
        // The frames before the loop end fade toward the frames before loopStart, so the jump back
        // to loopStart continues smoothly.
        if (crossfade) {
            const std::int64_t count = std::min(firstRun, kPreLoopFrames);
            crossfadeLoopEnd(dst, firstRun - count, count);
        }
        written = firstRun;

        if (wholeRuns > 0) {
            // Every loop run holds the same (cross-faded) frames: read the
            // first from the file and copy it for the others.
            const std::int64_t firstLoopRun = written;
            reader->seek(loopStart);
            readFrames(dst, loopLength, written);
            if (crossfade) {
                const std::int64_t count = std::min(loopLength, kPreLoopFrames);
                crossfadeLoopEnd(dst, written + loopLength - count, count);
            }
            written += loopLength;
            const std::size_t valueBytes = int16Samples ? sizeof(std::int16_t) : sizeof(float);
            const std::size_t runBytes = static_cast<std::size_t>(loopLength * channelCount()) * valueBytes;
            auto* bytes = static_cast<unsigned char*>(dst);
            const std::size_t frameBytes = static_cast<std::size_t>(channelCount()) * valueBytes;
            // Run 0 was already read; each copy lands one loop length further on, at byte offsets
            // of whole interleaved frames.
            for (std::int64_t run = 1; run < wholeRuns; ++run) {
                std::memcpy(bytes + static_cast<std::size_t>(written) * frameBytes,
                            bytes + static_cast<std::size_t>(firstLoopRun) * frameBytes, runBytes);
                written += loopLength;
            }
        }

        reader->seek(loopStart);
        // next is where playback goes on after this buffer: loopStart plus the tail frames
        // actually read, 180 in the example above.
        next = loopStart;
        if (tail > 0)
            next += readFrames(dst, tail, written);
    } else {
        reader->seek(p);
        // next advances only by the frames the reader delivered.
        next = p + readFrames(dst, n, 0);
    }
    reader->close();
    return next;
}

void MZone::crossfadeLoopEnd(void* dst, std::int64_t firstFrame, std::int64_t count)
{
    if (dst == nullptr || firstFrame < 0)
        return;
    // Also keeps the fade inside the pre-loop buffer and within the first preloadFrames frames of
    // dst.
    count = std::min({count, kPreLoopFrames, static_cast<std::int64_t>(preloadFrames) - firstFrame});
    if (count <= 0)
        return;
    const int channels = channelCount();
    for (std::int64_t i = 0; i < count; ++i) {
        // t runs from 0 up to (count-1)/count, so the last frame keeps a 1/count share of its own
        // value.
        const float t = static_cast<float>(i) / static_cast<float>(count);
        const std::int64_t frame = firstFrame + i;
        // The faded frames line up with the last count pre-loop frames, which end just before
        // loopStart.
        const std::int64_t preFrame = kPreLoopFrames - count + i;
        for (int c = 0; c < channels; ++c) {
            const float pre = preLoopFrames()[static_cast<std::size_t>(preFrame * channels + c)];
            const auto index = static_cast<std::size_t>(frame * channels + c);
            if (int16Samples) {
                auto* values = static_cast<std::int16_t*>(dst);
                // pre is a float value and is scaled back by kInt16FullScale before mixing; the
                // sum is truncated and clamped to the int16 range.
                const float faded = std::trunc(static_cast<float>(values[index]) * (1.0f - t));
                const float mixed = std::trunc(faded + pre * kInt16FullScale * t);
                values[index] = static_cast<std::int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
            } else {
                auto* values = static_cast<float*>(dst);
                values[index] = values[index] * (1.0f - t) + pre * t;
            }
        }
    }
}

const float* MZone::preLoopFrames() const
{
    // Zones without their own buffer read one shared block of zeros.
    static const std::array<float, kPreLoopValues> silence{};
    return preLoop != nullptr ? preLoop.get() : silence.data();
}

void MZone::fillPreLoopBuffer()
{
    // Only cross-fading zones hold the frames: most zones never need them.
    if (preLoop == nullptr) {
        // The reservation is made only when the buffer is first created; later refills reuse it.
        if (cache != nullptr && !cache->reserve(kPreLoopValues * sizeof(float)))
            return; // counted only: the load is over its budget
        preLoop = std::make_unique<float[]>(kPreLoopValues);
    }
    // Cleared on every fill, so frames a read misses stay silent.
    std::fill(preLoop.get(), preLoop.get() + kPreLoopValues, 0.0f);
    const std::int64_t loopStart = asFrame(settings.loopStart);
    // Loops that start closer to the beginning fade toward silence.
    if (reader == nullptr || loopStart < kPreLoopFrames)
        return;
    reader->reopen();
    reader->seek(loopStart - kPreLoopFrames);
    // When a float read delivers nothing, the int16 values are read and converted with
    // kInt16Scale.
    if (reader->readFloat(preLoop.get(), kPreLoopFrames) == 0) {
        // An embedded int16 block delivers only int16 values.
        std::vector<std::int16_t> values(kPreLoopValues, 0);
        reader->seek(loopStart - kPreLoopFrames);
        const std::int64_t got = reader->readInt16(values.data(), kPreLoopFrames);
        // Only values actually read are converted; the rest stay zero.
        for (std::int64_t i = 0; i < got * channelCount(); ++i)
            preLoop[static_cast<std::size_t>(i)] = static_cast<float>(values[static_cast<std::size_t>(i)]) * kInt16Scale;
    }
    reader->close();
}

void MZone::updateCoefficients()
{
    // Without a group, scales of 1 and a group volume and pan of 0 leave the zone's own settings
    // unchanged.
    MGroupSettings neutral{};
    neutral.attackScale = neutral.decayScale = neutral.sustainScale = neutral.releaseScale = 1.0f;
    const MGroupSettings& g = group != nullptr ? group->settings : neutral;
    const float rate = context != nullptr ? context->usableSampleRate() : MInstrumentContext::kDefaultSampleRate;

    // Each time is the zone's own time scaled by its group's; non-finite inputs fall back to
    // neutral values.
    const float attackMs = finiteOr(g.attackScale, 1.0f) * finiteOr(settings.attack, 0.0f);
    float decayMs = finiteOr(g.decayScale, 1.0f) * finiteOr(settings.decay, 0.0f);
    float releaseMs = finiteOr(g.releaseScale, 1.0f) * finiteOr(settings.release, 0.0f);
    // Sustain is capped at 0 dB. Example: sustain -6 dB with a group sustain scale of 1.1 gives -6
    // + 0.1 × 30 = -3 dB, while a scale of 1.5 gives +9, capped to 0.
    const float sustainDb = std::min(0.0f, finiteOr(settings.sustain, 0.0f) + (finiteOr(g.sustainScale, 1.0f) - 1.0f) * kSustainScaleDb);
    if (sustainDb < 0.0f && decayMs == 0.0f)
        decayMs = kShortestSegmentMs;
    if (releaseMs <= 0.0f && !codeIs(settings.loopMode, LoopMode::oneShot))
        releaseMs = kShortestSegmentMs;

    // A zero attack gets coefficient 1, reaching full level in one step; a zero decay or release
    // gets 0, which only a one-shot zone's release can reach.
    attack.store(attackMs > 0.0f ? segmentCoefficient(attackMs, rate) : 1.0f, std::memory_order_relaxed);
    decay.store(decayMs > 0.0f ? segmentCoefficient(decayMs, rate) : 0.0f, std::memory_order_relaxed);
    release.store(releaseMs > 0.0f ? segmentCoefficient(releaseMs, rate) : 0.0f, std::memory_order_relaxed);
    sustain.store(dbToGain(sustainDb), std::memory_order_relaxed);

    const float groupVolume = finiteOr(g.volume, 0.0f);
    const float volumeDb = groupVolume + finiteOr(settings.volume, 0.0f);
    // A group at or below -30 dB silences the zone outright. Otherwise the group's and the zone's
    // dB add up, so -6 and -3 give -9 dB, and a non-finite gain becomes 0.
    volume.store(groupVolume <= kGroupSilenceDb ? 0.0f : finiteOr(dbToGain(volumeDb), 0.0f), std::memory_order_relaxed);

    // Pan is the sum clamped to -1..1 and only attenuates the far side: pan 0.25 gives left 0.75
    // and right 1, while pan -0.5 gives left 1 and right 0.5.
    const float pan = std::clamp(finiteOr(settings.pan, 0.0f) + finiteOr(g.pan, 0.0f), -1.0f, 1.0f);
    panLeft.store(pan <= 0.0f ? 1.0f : 1.0f - pan, std::memory_order_relaxed);
    panRight.store(pan <= 0.0f ? 1.0f + pan : 1.0f, std::memory_order_relaxed);
}
