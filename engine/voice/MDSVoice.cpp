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
    : int16Buffers(int16Data)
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
        currentBuffer = -1;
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
    // Whatever is still queued belongs to earlier notes from now on.
    const std::uint32_t note = noteCount.load(std::memory_order_relaxed) + 1;
    noteCount.store(note, std::memory_order_relaxed);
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
    StreamRequest restart;
    restart.note = note;
    restart.zone = &zone;
    restart.fileFrame = preloadEnd;
    return queueRequest(restart);
}

void MDSVoice::readInterpolated(double, float& left, float& right)
{
    MVoice::readInterpolated(streamPosition, left, right);
    streamPosition += increment;
    if (!(streamPosition >= frames))
        return;
    const auto played = static_cast<std::int64_t>(std::floor((streamPosition - frames) / frames));
    const int buffer = static_cast<int>(played % 2);
    if (buffer == currentBuffer)
        return;
    readFrame(frames - 1, lastFrameLeft, lastFrameRight, false);
    if (currentBuffer >= 0 && !silentStream) {
        StreamRequest refill;
        refill.buffer = static_cast<std::int8_t>(currentBuffer);
        refill.note = noteCount.load(std::memory_order_relaxed);
        // A full queue: the buffer keeps what it holds.
        queueRequest(refill);
    }
    currentBuffer = buffer;
    if (silentStream || !isReady(buffer))
        lateSwitches.fetch_add(1, std::memory_order_relaxed);
}

void MDSVoice::readFrame(std::int64_t frame, float& left, float& right, bool otherBuffer)
{
    const int buffer = otherBuffer ? (currentBuffer == 0 ? 1 : 0) : currentBuffer;
    if (buffer < 0) {
        playingZone->frameAt(frame, left, right);
        return;
    }
    if (silentStream || !isReady(buffer)) {
        left = right = 0.0f;
        return;
    }
    const std::int64_t at = std::clamp<std::int64_t>(frame, 0, frames - 1);
    const std::size_t index = static_cast<std::size_t>(mono ? at : at * 2);
    if (int16Buffers) {
        const auto* data = static_cast<const std::int16_t*>(buffers[buffer].get());
        left = static_cast<float>(data[index]) * kInt16Scale;
        right = mono ? left : static_cast<float>(data[index + 1]) * kInt16Scale;
    } else {
        const auto* data = static_cast<const float*>(buffers[buffer].get());
        left = data[index];
        right = mono ? left : data[index + 1];
    }
}

bool MDSVoice::queueRequest(const StreamRequest& request)
{
    // The buffer leaves the voice's hands before the thread may see the request.
    const bool both = request.buffer == StreamRequest::kRestart;
    const int first = both ? 0 : request.buffer;
    const int last = both ? 1 : request.buffer;
    for (int b = first; b <= last; ++b)
        pendingFills[b].fetch_add(1, std::memory_order_relaxed);
    if (requests.push(request)) {
        postStreamingRequest();
        return true;
    }
    for (int b = first; b <= last; ++b)
        pendingFills[b].fetch_sub(1, std::memory_order_relaxed);
    return false;
}

void MDSVoice::serviceStream()
{
    StreamRequest request;
    while (requests.pop(request)) {
        // Data for an earlier note would be overwritten before anyone hears
        // it: only the counts fall.
        const bool current = request.note == noteCount.load(std::memory_order_relaxed);
        if (request.buffer == StreamRequest::kRestart) {
            if (current) {
                streamZone = request.zone;
                nextFileFrame = request.fileFrame;
            }
            fill(0, current);
            fill(1, current);
        } else {
            fill(request.buffer, current);
        }
    }
}

void MDSVoice::dropStream()
{
    requests.clear();
    pendingFills[0].store(0, std::memory_order_relaxed);
    pendingFills[1].store(0, std::memory_order_relaxed);
    streamZone = nullptr;
}

void MDSVoice::fill(int buffer, bool read)
{
    if (read && streamZone != nullptr) {
        runStreamFillHook(this);
        nextFileFrame = streamZone->streamRead(nextFileFrame, buffers[buffer].get());
    }
    pendingFills[buffer].fetch_sub(1, std::memory_order_release);
}
