#include "engine/voice/MDSVoice.h"

#include "engine/dsp/SampleScales.h"
#include "engine/model/MZone.h"
#include "engine/streaming/StreamFillHook.h"
#include "engine/streaming/StreamingThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>


MDSVoice::MDSVoice(bool int16Data, std::int32_t framesPerBuffer, int channels)
    : MVoice(ReadsStreamBuffers {})
    , int16Buffers(int16Data)
    , frames(std::clamp(framesPerBuffer, kMinBufferFrames, kMaxBufferFrames))
    , bufferChannels(channels == 1 ? 1 : 2)
{
    const auto bytes = static_cast<std::size_t>(bufferBytes(int16Buffers, frames, bufferChannels) / 2);
    for (auto& buffer : buffers) {
        buffer.reset(std::malloc(bytes));
        if (!buffer)
            throw std::bad_alloc();
        // Silence, and every page is resident before the first note.
        std::memset(buffer.get(), 0, bytes);
    }
}

std::uint64_t MDSVoice::bufferBytes(bool int16Data, std::int32_t framesPerBuffer, int channels)
{
    const auto bufferFrames = static_cast<std::uint64_t>(std::clamp(framesPerBuffer, kMinBufferFrames, kMaxBufferFrames));
    const std::uint64_t valueBytes = int16Data ? sizeof(std::int16_t) : sizeof(float);
    const std::uint64_t channelCount = channels == 1 ? 1 : 2;
    return 2 * bufferFrames * channelCount * valueBytes;
}

bool MDSVoice::startNote(MZone* zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    // A stolen voice keeps the note pending and a playing voice (legato)
    // keeps its stream: both are MVoice's business alone.
    const bool fresh = zone != nullptr && !stolen && !active;
    if (fresh) {
        streamPosition = 0.0;
        currentChunk = -1;
    }
    const bool started = MVoice::startNote(zone, note, velocity, channel);
    if (fresh && started) {
        // The pool's buffers decide the stream layout, whatever the settings
        // say now (a restored state may carry other values).
        streaming = true;
        bufferFrames = frames;
        silentStream = !restartStream(*zone);
    }
    return started;
}

bool MDSVoice::restartStream(MZone& zone)
{
    // Whatever the buffers hold or the thread fills from now on belongs to
    // earlier notes unless it carries this note's tag.
    streamNote = ++noteCount;
    // A zone of another layout than the pool's buffers would overrun them.
    if (zone.preloadFrames != frames || zone.int16Samples != int16Buffers || (!zone.mono && bufferChannels < 2))
        return false;
    // The file frame at which the zone's preload ended: start + N, or inside
    // the loop when the preload already wrapped.
    const MZoneSettings& s = zone.settings;
    const auto start = static_cast<std::int64_t>(s.start);
    const auto loopStart = static_cast<std::int64_t>(s.loopStart);
    const auto loopEnd = static_cast<std::int64_t>(s.loopEnd);
    std::int64_t preloadEnd = start + frames;
    if (s.loopMode >= codeOf(LoopMode::loop) && preloadEnd > loopEnd && loopEnd > loopStart)
        preloadEnd = loopStart + (preloadEnd - loopEnd) % (loopEnd - loopStart);
    StreamRestart restart;
    restart.note = streamNote;
    restart.zone = &zone;
    restart.fileFrame = preloadEnd;
    if (!restarts.push(restart))
        return false;
    wantChunksFromCurrent();
    return true;
}

void MDSVoice::wantChunksFromCurrent()
{
    // In the preload (chunk -1) the voice wants chunks 0 and 1.
    const std::int64_t first = std::max<std::int64_t>(currentChunk, 0);
    bool changed = false;
    for (std::int64_t chunk = first; chunk < first + 2; ++chunk) {
        const std::uint64_t tag = tagOf(streamNote, chunk);
        auto& want = wanted[chunk % 2];
        if (want.load(std::memory_order_relaxed) != tag) {
            // Release: every read of this buffer's previous chunk is done.
            want.store(tag, std::memory_order_release);
            changed = true;
        }
    }
    if (changed)
        postStreamingRequest();
}

void MDSVoice::readInterpolated(double, float& left, float& right)
{
    MVoice::readInterpolated(streamPosition, left, right);
    streamPosition += increment;
    if (!(streamPosition >= frames))
        return;
    const auto chunk = static_cast<std::int64_t>(std::floor((streamPosition - frames) / frames));
    if (chunk == currentChunk)
        return;
    readFrame(frames - 1, lastFrameLeft, lastFrameRight, false);
    currentChunk = chunk;
    if (!silentStream)
        wantChunksFromCurrent();
    if (!holdsChunk(chunk))
        lateSwitches.fetch_add(1, std::memory_order_relaxed);
}

void MDSVoice::readFrame(std::int64_t frame, float& left, float& right, bool otherBuffer)
{
    // The other buffer holds the chunk after the current one (chunk 0 during
    // the preload).
    const std::int64_t chunk = otherBuffer ? currentChunk + 1 : currentChunk;
    if (chunk < 0) {
        playingZone->frameAt(frame, left, right);
        return;
    }
    if (!holdsChunk(chunk)) {
        left = right = 0.0f;
        return;
    }
    const std::int64_t at = std::clamp<std::int64_t>(frame, 0, frames - 1);
    const std::size_t index = static_cast<std::size_t>(mono ? at : at * 2);
    const void* data = buffers[chunk % 2].get();
    if (int16Buffers) {
        const auto* values = static_cast<const std::int16_t*>(data);
        left = static_cast<float>(values[index]) * kInt16Scale;
        right = mono ? left : static_cast<float>(values[index + 1]) * kInt16Scale;
    } else {
        const auto* values = static_cast<const float*>(data);
        left = values[index];
        right = mono ? left : values[index + 1];
    }
}

int MDSVoice::pendingRequests() const
{
    int pending = restarts.pending();
    for (int b = 0; b < 2; ++b) {
        const std::uint64_t want = wanted[b].load(std::memory_order_acquire);
        if (want != kNoChunk && want != held[b].load(std::memory_order_acquire))
            ++pending;
    }
    return pending;
}

void MDSVoice::serviceStream()
{
    StreamRestart restart;
    // Only the latest note's origin matters: earlier notes are over.
    while (restarts.pop(restart)) {
        originZone = restart.zone;
        originFrame = restart.fileFrame;
        originNote = restart.note;
    }
    if (originZone == nullptr)
        return;
    bool filled[2] = { false, false };
    for (;;) {
        int next = -1;
        std::uint64_t nextTag = 0;
        for (int b = 0; b < 2; ++b) {
            // Acquire: the voice has finished with what the buffer held.
            const std::uint64_t tag = wanted[b].load(std::memory_order_acquire);
            // A tag of another note waits for that note's restart.
            if (filled[b] || noteOf(tag) != originNote || tag == held[b].load(std::memory_order_relaxed))
                continue;
            if (next < 0 || tag < nextTag) {
                next = b;
                nextTag = tag;
            }
        }
        if (next < 0)
            return;
        fill(next, nextTag);
        filled[next] = true;
    }
}

void MDSVoice::dropStream()
{
    StreamRestart unused;
    while (restarts.pop(unused)) {
    }
    originZone = nullptr;
    for (int b = 0; b < 2; ++b) {
        wanted[b].store(kNoChunk, std::memory_order_relaxed);
        held[b].store(kNoChunk, std::memory_order_relaxed);
    }
}

void MDSVoice::fill(int buffer, std::uint64_t tag)
{
    // The voice wants neither what the buffer held nor this chunk before it
    // is complete.
    held[buffer].store(kNoChunk, std::memory_order_relaxed);
    runStreamFillHook(this);
    // The chunk's first file frame from its number alone: the zone's read
    // wraps it into the loop, so a skipped or late chunk never shifts the ones
    // after it.
    const auto chunk = static_cast<std::int64_t>(tag & 0xFFFFFFFFu);
    originZone->streamRead(originFrame + chunk * frames, buffers[buffer].get());
    held[buffer].store(tag, std::memory_order_release);
}
