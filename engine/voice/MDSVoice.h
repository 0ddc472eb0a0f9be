#pragma once

#include "engine/voice/MVoice.h"
#include "engine/streaming/StreamRequestQueue.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A voice that streams its zone from disk: it plays the zone's preload (the
// first N frames of its playback, held by the zone), then the stream's chunks
// of N frames (chunk 0 follows the preload, chunk 1 follows chunk 0, ...),
// chunk c from buffer c % 2, which the streaming thread fills while the voice
// plays the other one.
//
// Threads: the audio thread starts the voice, reads the buffers and says what
// it needs; the streaming thread fills buffers (disk reads). Nothing on the
// audio thread ever waits for the streaming thread:
// - Each buffer has two tags (note, chunk): the chunk the voice wants in it
//   and the chunk it holds. The voice wants, in its two buffers, the chunk it
//   plays and the one after it; it raises a buffer's wanted tag (release)
//   only once it has read that buffer for the last time, and reads a buffer
//   only while it holds the chunk being played (acquire). The thread writes a
//   buffer only while its two tags differ, then stores the held tag
//   (release). So the two never touch the same frames at once, however far
//   behind the thread falls.
// - A fill is late, never lost: there is no queue of refills to overflow or
//   fall behind. The thread fills whatever the voice wants when it gets
//   there, and a chunk's file frame follows from the chunk number alone, so
//   the voice keeps its place in the sample. A chunk that is not there yet
//   plays silence (and its switch counts as late); once the thread catches
//   up, the voice sounds again at the right frame. A fill that arrives while
//   the voice is inside its chunk is heard from there on.
// - The stream's origin (zone, the file frame at which the zone's preload
//   ended, note) reaches the thread in a restart request, through a
//   wait-free ring; only the streaming thread reads the origin it took over.
//   A note whose restart cannot be queued (the thread is a whole ring of note
//   starts behind), or whose zone has another layout than this pool's
//   buffers, plays silence after its preload and every switch counts as
//   late.
// - Zone lifetime: the origin and queued restarts may name a zone after the
//   voice stopped. Zones are deleted only by MInstrument::clear, which runs
//   while the streaming thread is kept out of the engine (during a load, or
//   before the engine registers and after it unregisters) and drops every
//   voice's stream first (dropStream), so nothing the thread reads outlives
//   its zone.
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

    // Streaming thread: takes over the latest restart, then fills each
    // buffer whose wanted chunk it does not hold yet, the chunk needed first
    // first (at most one fill per buffer and call: a voice that moved on
    // meanwhile has posted another wake). One caller at a time: the streaming
    // thread under the engine's service gate, or a test that keeps the thread
    // out.
    void serviceStream();
    // Loading thread, only while the streaming thread is kept out of the
    // engine and no audio renders: forgets queued restarts, the origin and
    // every tag, before the zones they may name are deleted.
    void dropStream();

    std::int32_t streamBufferFrames() const { return frames; }
    int streamBufferChannels() const { return bufferChannels; }
    // Audio thread: -1 in the preload, else the buffer of the chunk played.
    int currentStreamBuffer() const { return currentChunk < 0 ? -1 : static_cast<int>(currentChunk % 2); }
    // Audio thread: -1 in the preload, else the chunk played.
    std::int64_t currentStreamChunk() const { return currentChunk; }
    // Any thread: restarts queued plus buffers that do not hold what the
    // voice wants (0 once the thread has caught up).
    int pendingRequests() const;
    // Buffer switches that found the next chunk not yet filled.
    std::int64_t lateBufferSwitches() const { return lateSwitches.load(std::memory_order_relaxed); }

    // A note start's stream origin, handed to the streaming thread.
    struct StreamRestart {
        std::uint32_t note = 0;
        MZone* zone = nullptr;
        // The file frame at which the zone's preload ended: chunk 0 starts here.
        std::int64_t fileFrame = 0;
    };
    using RestartQueue = StreamRequestQueue<StreamRestart>;

private:
    // A buffer's tag: the note (its count at the start) in the high half,
    // the chunk in the low half. kNoChunk is never a chunk's tag.
    static constexpr std::uint64_t kNoChunk = ~std::uint64_t{0};
    static std::uint64_t tagOf(std::uint32_t note, std::int64_t chunk)
    {
        return (static_cast<std::uint64_t>(note) << 32) | (static_cast<std::uint64_t>(chunk) & 0xFFFFFFFFu);
    }
    static std::uint32_t noteOf(std::uint64_t tag) { return static_cast<std::uint32_t>(tag >> 32); }

    bool restartStream(MZone& zone);
    // Audio thread: the voice now plays currentChunk and wants it and the one
    // after it; wakes the thread when that changed a buffer's wanted tag.
    void wantChunksFromCurrent();
    bool holdsChunk(std::int64_t chunk) const
    {
        return !silentStream && held[chunk % 2].load(std::memory_order_acquire) == tagOf(streamNote, chunk);
    }
    void fill(int buffer, std::uint64_t tag);

    struct FreeDeleter {
        void operator()(void* memory) const { std::free(memory); }
    };

    const bool int16Buffers;
    const std::int32_t frames;
    const int bufferChannels;
    std::unique_ptr<void, FreeDeleter> buffers[2];
    // Written by the audio thread (release), read by the streaming thread.
    std::atomic<std::uint64_t> wanted[2] = { kNoChunk, kNoChunk };
    // Written by the streaming thread (release), read by the audio thread.
    std::atomic<std::uint64_t> held[2] = { kNoChunk, kNoChunk };
    RestartQueue restarts;

    // Streaming thread only (and dropStream): the origin it took over.
    MZone* originZone = nullptr;
    std::int64_t originFrame = 0;
    std::uint32_t originNote = 0;

    // Audio thread only.
    std::uint32_t noteCount = 0;
    std::uint32_t streamNote = 0;
    double streamPosition = 0.0;
    std::int64_t currentChunk = -1;
    bool silentStream = false;
    std::atomic<std::int64_t> lateSwitches { 0 };
};
