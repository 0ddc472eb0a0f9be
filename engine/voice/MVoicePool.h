#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/voice/MDSVoice.h"
#include "engine/voice/MVoice.h"

// The engine's fixed pool of voices with their allocation, stealing, choking
// and release walks. Slot order matters: the render mixes voices in slot
// order, and among equally old voices the lowest slot is stolen.
//
// Threads: create and clear only where no render runs (construction, a load
// with audio processing suspended). Everything else runs on the audio thread
// (or with processing suspended), allocates nothing and takes no lock.
class MVoicePool {
public:
    // Voices in the pool are limited to this many whatever an instrument
    // file asks for, far more than any real instrument sounds at once: each
    // voice is a fixed allocation (a streaming voice's two buffers are
    // written when the pool is built), and the render visits every slot.
    static constexpr std::int32_t kMaxPolyphony = 256;

    // The layout create() builds the voices in.
    struct Format {
        std::int32_t polyphony;
        bool diskStreaming;
        bool int16Samples;
        std::int32_t preloadFrames;
        // Values per frame of the streaming voices' buffers: 2 streams any
        // zone, 1 only mono zones.
        int streamChannels = 2;
    };

    // Bytes create() allocates for this format: the voices and, for
    // streaming voices, their two stream buffers each.
    static std::uint64_t bytesFor(const Format& format);

    MVoicePool() = default;
    ~MVoicePool() { clear(); }
    MVoicePool(const MVoicePool&) = delete;
    MVoicePool& operator=(const MVoicePool&) = delete;

    // Rebuilds the pool: streaming voices with their own buffers, or memory
    // voices. Returns the number of voices built: polyphony limited to
    // 1 … kMaxPolyphony (a note needs at least one voice to start). Once
    // abandon (when given) is set, it stops before the next voice (after the
    // first, so the pool is never empty): a large pool of long stream
    // buffers takes a while to allocate and write.
    std::int32_t create(const Format& format, const std::atomic<bool>* abandon = nullptr);
    // Stops (dropping pending notes) and deletes every voice.
    void clear();

    // Stops every active voice.
    void stopAll();
    // Before zones are deleted: stops every active voice and drops its
    // pending note, since any voice may be reading any zone.
    void stopForZoneRemoval();
    // The voice a new note takes under the voice mode (0 polyphonic, 1 mono:
    // every other voice fast-released unless the engine is going away,
    // 2 legato: the sounding voice is retargeted). Else an idle voice, else
    // the oldest is stolen. Null only for an empty pool.
    MVoice* allocate(std::int32_t voiceMode, bool fastReleaseOthers);
    // The first voice that a note-off for note on channel (MIDI channel + 1)
    // releases; with the pedal down such voices are marked sustained instead.
    // Cancels matching pending notes on the way.
    MVoice* findToRelease(std::uint8_t note, std::uint8_t channel, bool sustainPedal);
    // Fast-releases every active voice whose zone is in the choke group.
    void choke(int chokeGroup);
    void releaseAll(bool onlySustained, bool fast);

    // The voices by slot.
    const std::vector<MVoice*>& slots() const { return voiceSlots; }
    // The streaming voices (empty in memory mode), which the streaming
    // thread serves.
    const std::vector<MDSVoice*>& streamingVoices() const { return streamers; }
    int size() const { return static_cast<int>(voiceSlots.size()); }

private:
    std::vector<std::unique_ptr<MVoice>> voices;
    std::vector<MVoice*> voiceSlots;
    std::vector<MDSVoice*> streamers;
};
