#include "plugin/CKov.h"

#include "plugin/PluginIdentity.h"

#include "platform/RealtimeThread.h"

#include <algorithm>
#include <cmath>

namespace {

// Host transport values used when the play head does not report them.
constexpr double kFallbackTempo = 120.0;
constexpr int kFallbackBeatsPerBar = 4;

static_assert(panel::lastChannelMeter - panel::firstChannelMeter + 1 == kovwin::identity::numOutputChannels,
              "a panel meter for every output channel");

bool isMirroredToEditor(int status)
{
    const int type = status & 0xF0;
    return type == 0x80 || type == 0x90 || type == 0xB0 || type == 0xE0;
}

} // namespace

// Audio thread: no allocation, no file access, no waiting on a lock (the
// editor link is only try-locked, and host notes reach the editor through its
// lock-free queue). Marked realtime for the whole block.
void CKov::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const platform::RealtimeThreadScope realtimeBlock;
    // A settled load's word to the host, bypassed or not.
    hostParameters.announceIfWanted();
    if (bypass->bypassBlock(buffer))
        return;
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min(buffer.getNumChannels(), kovwin::identity::numOutputChannels);
    const bool realtime = !isNonRealtime();

    // The user's changes since the last block (host automation, the
    // editor), unless a writer holds the model this instant: they wait for
    // the next block.
    userModel.drainInto(engine);

    {
        std::unique_lock<platform::Mutex> editorLock(editorMutex, std::defer_lock);
        const bool mirror = realtime && editorLock.try_lock() && editor != nullptr && editor->isShowingHostNotes();
        for (const auto event : midi) {
            // System exclusive and other long messages never reach the engine.
            if (event.numBytes < 1 || event.numBytes > 3)
                continue;
            const int status = event.data[0];
            const int data1 = event.numBytes > 1 ? event.data[1] : 0;
            const int data2 = event.numBytes > 2 ? event.data[2] : 0;
            // A host that stamps events outside the block still has them played in it.
            const int position = std::clamp(event.samplePosition, 0, std::max(numSamples - 1, 0));
            if (mirror && isMirroredToEditor(status))
                editor->reflectHostMidi(juce::MidiMessage(event.data, event.numBytes, static_cast<double>(position)));
            engine.enqueueMidi(status & 0xF0, status & 0x0F, data1, data2, position);
        }
    }
    midi.clear();

    if (auto* hostPlayHead = getPlayHead()) {
        if (const auto position = hostPlayHead->getPosition()) {
            double tempo = position->getBpm().orFallback(kFallbackTempo);
            int beatsPerBar = kFallbackBeatsPerBar;
            if (const auto signature = position->getTimeSignature())
                beatsPerBar = signature->numerator;
            // Nonsense from the host keeps what the engine had.
            if (!std::isfinite(tempo) || tempo <= 0.0)
                tempo = engine.tempo();
            if (beatsPerBar <= 0)
                beatsPerBar = engine.beatsPerBar();
            engine.setTempo(static_cast<float>(tempo), beatsPerBar);
        }
    }

    // JUCE 7 hands out the channel array as float* const*; the engine takes
    // the channels as they are and never reseats the pointers.
    engine.render(const_cast<float**>(buffer.getArrayOfWritePointers()), numChannels, numSamples);
    for (int ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, numSamples);

    // The active groups the engine changed in this block (the user's
    // writes, key switches, MIDI rules) go to the panel. The refresh is
    // asked for again after the flags are stored: the editor may have taken
    // the request raised during the render before they were.
    if (liveGroupsChanged.exchange(false, std::memory_order_acq_rel)) {
        userModel.liveGroups().publish(engine);
        editorRefresh.raise();
    }

    if (!realtime)
        return;
    float leftMax = 0.0f;
    float rightMax = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch) {
        const float level = buffer.getMagnitude(ch, 0, numSamples);
        meters.raise(panel::meterIndex(panel::firstChannelMeter + ch), level);
        float& sideMax = (ch % 2 == 0) ? leftMax : rightMax;
        sideMax = std::max(sideMax, level);
    }
    meters.raise(panel::meterIndex(panel::leftMaximumMeter), leftMax);
    meters.raise(panel::meterIndex(panel::rightMaximumMeter), rightMax);
}

// Host thread. While the loader rebuilds the engine the new rate waits for
// it: the loader applies it when it lets go of the engine.
void CKov::prepareToPlay(double sampleRate, int)
{
    engineAccess.setSampleRate(sampleRate);
}

// Host thread. An engine being rebuilt gets a new voice pool anyway.
void CKov::reset()
{
    engineAccess.releaseVoices();
}
