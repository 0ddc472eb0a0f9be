#pragma once

#include "engine/voice/MVoice.h"
#include "engine/streaming/StreamRequestQueue.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A voice that streams its zone from disk: it plays the zone's preload (the
// first N frames of its playback, held by the zone), then alternates between
// two buffers of N frames of its own that the streaming thread refills while
// the voice plays the other one.
//
// Threads: the audio thread starts the voice, reads the buffers and queues
// requests; the streaming thread serves them (disk reads). Nothing on the
// audio thread ever waits for the streaming thread:
// - The streaming thread alone owns the stream cursor (zone and next file
//   frame). A note start does not touch it: its restart request carries the
//   zone and the file frame at which the zone's preload ended, and the thread
//   takes them over when it serves the request.
// - Each buffer counts the fills asked for and not yet done. The voice raises
//   the count before it queues a request and reads a buffer only while its
//   count is 0; the thread writes a buffer only while serving a request for it
//   and lowers the count (release) when the write is done. So the two never
//   touch the same buffer at once, even when the thread falls behind. A note
//   start leaves the counts alone: requests of an earlier note are served
//   first and their counts fall as they finish, so the new note's buffers are
//   ready only once every earlier fill is done as well. Requests of an
//   earlier note skip their disk read (only the count falls).
// - A buffer that is not ready when the voice needs it (the disk was too slow)
//   plays silence and counts as late. A note whose restart cannot be queued
//   (the thread is a whole ring behind), or whose zone has another layout than
//   this pool's buffers, plays silence after its preload and every switch
//   counts as late.
// - Zone lifetime: queued requests and the cursor may name a zone after the
//   voice stopped. Zones are deleted only by MInstrument::clear, which runs
//   while the streaming thread is kept out of the engine (during a load, or
//   before the engine registers and after it unregisters) and drops every
//   voice's stream first (dropStream), so no request or cursor outlives its
//   zone.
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

    // Allocates both buffers (N frames of `channels` values each) in the
    // sample format and writes them once, so that playing never faults their
    // pages in on the audio or streaming thread; N is framesPerBuffer limited
    // to the bounds above. Mono buffers stream only mono zones. Throws
    // std::bad_alloc.
    MDSVoice(bool int16Data, std::int32_t framesPerBuffer, int channels = 2);
    // Bytes of both buffers of a voice built with these values.
    static std::uint64_t bufferBytes(bool int16Data, std::int32_t framesPerBuffer, int channels);
    ~MDSVoice() override = default;

    // Audio thread. An idle voice becomes active through MVoice::startNote
    // and then queues a restart of its stream; a stolen or playing voice
    // (legato) leaves its stream alone. No allocation, no locks, no file
    // access.
    bool startNote(MZone* zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override;
    // Audio thread: reads at the stream position (the argument is not used)
    // and switches buffers. No allocation, no locks, no file access.
    void readInterpolated(double position, float& left, float& right) override;
    // Audio thread: a frame of the preload (current buffer -1) or of a buffer.
    void readFrame(std::int64_t frame, float& left, float& right, bool otherBuffer) override;

    // Streaming thread: serves every queued request, in order. One caller at
    // a time: the streaming thread under the engine's service gate, or a test
    // that keeps the thread out.
    void serviceStream();
    // Loading thread, only while the streaming thread is kept out of the
    // engine and no audio renders: forgets every queued request and the
    // cursor, before the zones they may name are deleted.
    void dropStream();

    int streamBufferChannels() const { return bufferChannels; }
    int currentStreamBuffer() const { return currentBuffer; }
    int pendingRequests() const { return requests.pending(); }
    // Buffer switches that found the next buffer not yet filled.
    std::int64_t lateBufferSwitches() const { return lateSwitches.load(std::memory_order_relaxed); }

    // What one request asks of the streaming thread.
    struct StreamRequest {
        // buffer: 0 or 1 refills that buffer from the cursor; kRestart fills
        // both from zone and fileFrame, which become the cursor.
        static constexpr std::int8_t kRestart = -1;
        std::int8_t buffer = kRestart;
        // The voice's note count when the request was made.
        std::uint32_t note = 0;
        MZone* zone = nullptr;
        std::int64_t fileFrame = 0;
    };
    using RequestQueue = StreamRequestQueue<StreamRequest>;

private:
    bool restartStream(MZone& zone);
    // Raises the counts of the request's buffers, queues it and wakes the
    // thread; false (counts restored) when the queue is full.
    bool queueRequest(const StreamRequest& request);
    void fill(int buffer, bool read);
    bool isReady(int buffer) const { return pendingFills[buffer].load(std::memory_order_acquire) == 0; }

    struct FreeDeleter {
        void operator()(void* memory) const { std::free(memory); }
    };

    const bool int16Buffers;
    const std::int32_t frames;
    const int bufferChannels;
    std::unique_ptr<void, FreeDeleter> buffers[2];
    std::atomic<int> pendingFills[2] = { 0, 0 };
    RequestQueue requests;
    // Raised by the audio thread at each note start; the streaming thread
    // compares it with a request's note to skip reads nobody will hear.
    std::atomic<std::uint32_t> noteCount { 0 };

    // Streaming thread only (and dropStream): the cursor.
    MZone* streamZone = nullptr;
    std::int64_t nextFileFrame = 0;

    // Audio thread only.
    double streamPosition = 0.0;
    std::int32_t currentBuffer = -1;
    bool silentStream = false;
    std::atomic<std::int64_t> lateSwitches { 0 };
};
