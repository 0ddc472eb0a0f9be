#pragma once

#include "engine/voice/MVoice.h"
#include "engine/streaming/StreamRequestQueue.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A voice that streams its zone from disk: it plays the zone's preload (the
// first N frames of its playback, held by the zone), then alternates between
// two buffers of N frames of its own that the streaming thread refills while
// the voice plays the other one.
//
// Threads: the audio thread starts the voice, reads the buffers and makes
// refill requests; the streaming thread serves the requests (disk reads)
// under the voice's mutex, which a note start on an idle voice also takes.
// Each buffer counts the fills asked for and not yet done: the voice raises
// the count before it queues a request, the thread writes a buffer only for a
// request it has taken (so the count is above 0) and lowers the count when the
// fill is complete, and the voice reads a buffer only while its count is 0, so
// the two never touch the same buffer at once, even when the thread falls a
// whole cycle behind. A buffer that is not ready when the voice needs it (the
// disk was too slow) plays silence and counts as late.
class MDSVoice final : public MVoice {
public:
    // Bounds of the buffer length N (and of every zone's preload). Below
    // three frames the interpolation's neighbours would reach past the
    // following buffer. Above about 6 s at 44.1 kHz (six times the usual
    // length) every zone and every voice would hold megabytes, and a small
    // file with many zones sharing one sample could ask for more memory than
    // the machine has.
    static constexpr std::int32_t kMinBufferFrames = 3;
    static constexpr std::int32_t kMaxBufferFrames = 1 << 18;

    // Allocates both buffers (N stereo frames each, zeroed) in the sample
    // format; N is bufferFrames limited to the bounds above.
    MDSVoice(bool int16Samples, std::int32_t bufferFrames);
    ~MDSVoice() override = default;

    // Audio thread. An idle voice resets its stream under the voice's mutex
    // (waiting only for a service of this voice that is running), becomes
    // active through MVoice::startNote and only then asks for both buffers.
    // No allocation, no file access.
    bool startNote(MZone* zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override;
    // Audio thread: reads at the stream position (the argument is not used)
    // and switches buffers. No allocation, no locks, no file access.
    void readInterpolated(double position, float& left, float& right) override;
    // Audio thread: a frame of the preload (current buffer -1) or of a buffer.
    void readFrame(std::int64_t frame, float& left, float& right, bool otherBuffer) override;

    // Audio thread: queues a request (StreamRequestQueue::kFillBoth, 0 or 1)
    // and wakes the streaming thread.
    void requestRefill(int request);
    // Streaming thread: serves every queued request, in order.
    void serviceStream();

    std::int32_t streamBufferFrames() const { return frames; }
    bool holdsInt16() const { return int16Buffers; }
    int currentStreamBuffer() const { return currentBuffer; }
    int pendingRequests() const { return requests.pending(); }
    // Buffer switches that found the next buffer not yet filled.
    std::int64_t lateBufferSwitches() const { return lateSwitches.load(std::memory_order_relaxed); }

private:
    void refillHalf(int buffer);
    bool isReady(int buffer) const { return pendingFills[buffer].load(std::memory_order_acquire) == 0; }

    struct FreeDeleter {
        void operator()(void* memory) const { std::free(memory); }
    };

    // The mutex comes first after MVoice's fields: the compiler may read
    // neighbouring fields in one wide load, and MVoice's last fields change
    // on the audio thread while the streaming thread reads the constants.
    platform::Mutex mutex;
    const bool int16Buffers;
    const std::int32_t frames;
    // Zeroed by the system (calloc): a large pool costs no time and no memory
    // until its voices play.
    std::unique_ptr<void, FreeDeleter> buffers[2];
    std::atomic<int> pendingFills[2] = { 0, 0 };
    StreamRequestQueue requests;
    // Guarded by the mutex.
    MZone* streamZone = nullptr;
    std::int64_t nextFileFrame = 0;

    // Audio thread only.
    double streamPosition = 0.0;
    std::int32_t currentBuffer = -1;
    std::atomic<std::int64_t> lateSwitches { 0 };
};
