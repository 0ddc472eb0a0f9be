#pragma once

#include <cstdint>
#include <vector>

#include "engine/dsp/MBiquad.h"
#include "engine/dsp/MLFO.h"
#include "engine/instrument/MMidiEvent.h"
#include "engine/settings/MInstrumentSettings.h"

class MInstrument;
class StreamServiceGate;

// The engine's test peer: reaches the engine's private running values, for
// tests that step its render one output sample at a time or must put an
// engine back into an earlier state. Only tests and fuzzers define and use
// it; no product code does.
class MInstrumentTestPeer {
public:
    // The render written the plain way (see support/ReferenceRender.h).
    static void referenceRender(MInstrument& engine, float** channels, int numChannels, int numSamples);
    // The master gain at its target at once, without the per-sample glide.
    static void settleMasterGain(MInstrument& engine);
    // The gate that keeps the streaming thread out, for tests that serve
    // streams by hand.
    static StreamServiceGate& streamGate(MInstrument& engine);
    // Takes every event queued for the next block, as the render would, in
    // queue order (while no render runs).
    static std::vector<MMidiEvent> takeQueuedMidi(MInstrument& engine);

    // What MIDI and the render change in the engine itself (not in its
    // groups, zones, voices or effects).
    struct RunningState {
        MInstrumentSettings settings;
        MLFO lfo;
        MBiquad filterLeft;
        MBiquad filterRight;
        std::int32_t bendRange;
        float gain;
        float gainTarget;
        float panGainLeft;
        float panGainRight;
        std::int32_t lastNote;
    };
    static RunningState runningState(const MInstrument& engine);
    // Back to that state with the bend centred and at rest, the pedal up,
    // program 0, the key and controller memories as a new engine has them and
    // no settings request pending; the derived values are derived again.
    static void restoreRunningState(MInstrument& engine, const RunningState& state);
};
