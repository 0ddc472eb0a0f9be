#pragma once

class MInstrument;
class StreamServiceGate;

// The engine's test peer: reaches the engine's running values to step its
// render one output sample at a time. Only tests define and use it.
class MInstrumentTestPeer {
public:
    static void referenceRender(MInstrument& engine, float** channels, int numChannels, int numSamples);
    // The master gain at its target at once, without the per-sample glide.
    static void settleMasterGain(MInstrument& engine);
    // The gate that keeps the streaming thread out, for tests that serve
    // streams by hand.
    static StreamServiceGate& streamGate(MInstrument& engine);
};

namespace kovwin::test {

// The render written the plain way, one output sample at a time: dispatch,
// bend and gain smoothing, LFO, every voice, then each output pair. The
// engine's block render must give the same bits.
void referenceRender(MInstrument& engine, float** channels, int numChannels, int numSamples);

} // namespace kovwin::test
