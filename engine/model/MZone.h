#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/dsp/SampleScales.h"
#include "engine/files/MSoundFile.h"
#include "engine/model/MSampleData.h"
#include "engine/settings/MZoneSettings.h"

class MGroup;
struct MInstrumentContext;

// One sample mapped onto a key and velocity range of a group, with its
// runtime coefficients and sample data. Owned by its group; voices point at
// it without owning it.
//
// In memory mode the whole sample stays in memory; in streaming mode only the
// first preloadFrames frames of the zone's playback do, and streaming voices
// fetch the rest through streamRead. Data is interleaved like the reader's
// output (one value per mono frame, left then right for stereo), as int16 or
// float as the instrument's sample format says.
//
// Threads: the data arrays are written only while the instrument loads (no
// voice plays, the streaming thread stays away). The coefficients are
// recomputed by the thread that owns the engine: the render, when it takes a
// group's changes at the start of a block, or a load. Each is a relaxed
// atomic, so a reader elsewhere (tests, diagnostics) sees every field either
// before or after a change; voices smooth their gains.
class MZone {
public:
    // Frames before loopStart kept for the loop cross-fade.
    static constexpr std::int64_t kPreLoopFrames = 4000;

    // Zeroes the settings, takes the sample format, streaming mode and
    // preload length from the instrument's active settings, then opens the
    // sample: an embedded block when `container` is given, else the WAV file.
    // Without an instrument: 16-bit memory data at 44,100 Hz. With a cache,
    // memory-mode data of a source already decoded in this load is shared.
    MZone(const MInstrumentContext* instrument, const std::string& samplePath, std::FILE* container, std::int64_t offset,
          MSampleCache* cache = nullptr);
    // Whoever deletes a zone first stops every voice that may read it (the
    // engine stops its whole pool before it deletes zones).
    ~MZone() = default;
    MZone(const MZone&) = delete;
    MZone& operator=(const MZone&) = delete;

    // Opens the reader and loads the data with the sample's own starting
    // settings (whole sample, its loop and unity note). False leaves the zone
    // not loaded and without data.
    bool open(const std::string& samplePath, std::FILE* container, std::int64_t offset);
    // Clamps the stored settings to the sample so that
    // start <= loopStart < loopEnd <= end, reloads the preload from the
    // stored start and fills the pre-loop buffer for the cross-fade.
    void fitToSample();
    // Read the sample data: the whole sample (memory mode) or the preload
    // from the stored start (streaming). False when the reader cannot be
    // opened; std::bad_alloc when memory cannot hold the data (a load fails
    // as a whole rather than go on with zones missing).
    bool loadWhole();
    bool loadPreload();
    // Frames of a preload this zone can use: its sample from the stored
    // start to the end, plus the silent frames the interpolation reads past
    // it. A longer preload (or stream buffer) only repeats the loop or holds
    // silence. 0 without a sample.
    std::int64_t usefulPreloadFrames() const;
    // While the instrument loads: takes a shorter preload length (the
    // instrument's, once every zone is known) and reloads the preload when
    // its length changes.
    void shortenPreload(std::int32_t frames);
    // Reads frames from the reader's current position into dst at value
    // index atFrame x channels; returns the frames delivered.
    std::int64_t readFrames(void* dst, std::int64_t frames, std::int64_t atFrame);
    // Fills dst (preloadFrames frames) with the zone's playback from file
    // frame `position`, unrolling the loop, and returns the file frame that
    // follows. Never writes more than preloadFrames frames.
    std::int64_t streamRead(std::int64_t position, void* dst);
    // Blends `count` frames from firstFrame on toward the frames just before
    // loopStart (at most kPreLoopFrames, never past preloadFrames).
    void crossfadeLoopEnd(void* dst, std::int64_t firstFrame, std::int64_t count);
    void updateCoefficients();

    // Audio thread: no allocation, no locks, no file access. Frames outside
    // the data read its nearest end; a zone without data reads silence.
    void frameAt(std::int64_t frame, float& left, float& right) const
    {
        if (lastDataFrame < 0) {
            left = right = 0.0f;
            return;
        }
        if (frame > lastDataFrame)
            frame = lastDataFrame;
        if (frame < 0)
            frame = 0;
        const std::int64_t index = mono ? frame : frame * 2;
        if (int16Samples) {
            left = static_cast<float>(int16View[static_cast<std::size_t>(index)]) * kInt16Scale;
            right = mono ? left : static_cast<float>(int16View[static_cast<std::size_t>(index) + 1]) * kInt16Scale;
        } else {
            left = floatView[static_cast<std::size_t>(index)];
            right = mono ? left : floatView[static_cast<std::size_t>(index) + 1];
        }
    }

    // The output pair this zone's voices play into: its group's pair when
    // the buffer has it, else pair 0; -1 when the buffer has no pair at all.
    int outputPair(int numChannels) const;

    float attackCoefficient() const { return attack.load(std::memory_order_relaxed); }
    float decayCoefficient() const { return decay.load(std::memory_order_relaxed); }
    float releaseCoefficient() const { return release.load(std::memory_order_relaxed); }
    float sustainGain() const { return sustain.load(std::memory_order_relaxed); }
    float panGainLeft() const { return panLeft.load(std::memory_order_relaxed); }
    float panGainRight() const { return panRight.load(std::memory_order_relaxed); }
    float volumeGain() const { return volume.load(std::memory_order_relaxed); }
    // Frames held in memory: the whole sample, or the preload when streaming
    // (shorter than preloadFrames when the zone's playback ends sooner).
    std::int64_t dataFrames() const { return lastDataFrame + 1; }
    // The decoded data, shared with other zones of the same sample in memory
    // mode; null without data.
    const std::shared_ptr<MSampleData>& sampleData() const { return data; }
    // Silence until fitToSample fills them for a cross-fading zone.
    const float* preLoopFrames() const;
    // The data as frameAt reads it (interleaved; only the array of the zone's
    // format holds frames), for voices that read runs of frames directly.
    const std::int16_t* int16Frames() const { return int16View; }
    const float* floatFrames() const { return floatView; }

    MZoneSettings settings{};
    const MInstrumentContext* context = nullptr;
    MGroup* group = nullptr;
    bool loaded = false;
    std::unique_ptr<MSoundFile> reader;
    bool mono = false;
    // The sample's rate as read at open. Voices read this, never the reader:
    // the streaming thread reopens a WAV reader (re-reading its header)
    // while notes start on the audio thread.
    std::int32_t sampleRate = 44100;
    bool streaming = false;
    bool int16Samples = false;
    std::int32_t preloadFrames = 0;

private:
    int channelCount() const { return mono ? 1 : 2; }
    // streamRead of n frames (the preload may be shorter than preloadFrames).
    std::int64_t streamRead(std::int64_t position, void* dst, std::int64_t n);
    // Fresh data of this many frames, not zeroed; throws std::bad_alloc.
    void allocateData(std::int64_t frames);
    void useData(std::shared_ptr<MSampleData> shared);
    // Reserves the bytes of that many frames in the load's account; false
    // when the load is over its budget (nothing may be allocated then).
    bool reserve(std::int64_t frames);
    std::uint64_t bytesOf(std::int64_t frames) const;
    void* writableData();
    // Zeroes frames from..lastDataFrame (what a short read left).
    void zeroFrom(std::int64_t frame);
    // Frames the streaming preload holds: preloadFrames, or fewer when the
    // zone does not loop and its sample ends sooner.
    std::int64_t preloadLength() const;
    void freeData();
    void fillPreLoopBuffer();

    MSampleCache* cache = nullptr;
    std::string source; // the cache key: the WAV path or the block's position
    std::shared_ptr<MSampleData> data;
    std::uint64_t preloadBytes = 0; // reserved for the streaming preload
    // data's values, read by the audio thread without the indirection.
    const std::int16_t* int16View = nullptr;
    const float* floatView = nullptr;
    std::int64_t lastDataFrame = -1;
    static constexpr std::size_t kPreLoopValues = kPreLoopFrames * 2;
    std::unique_ptr<float[]> preLoop; // only for cross-fading zones

    std::atomic<float> attack{1.0f};
    std::atomic<float> decay{0.0f};
    std::atomic<float> release{0.0f};
    std::atomic<float> sustain{1.0f};
    std::atomic<float> panLeft{1.0f};
    std::atomic<float> panRight{1.0f};
    std::atomic<float> volume{1.0f};
};
