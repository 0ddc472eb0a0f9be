#pragma once

#include "engine/instrument/MInstrument.h"

#include <vector>

namespace kovwin::test {

// Where a test zone sits and how it behaves; everything else is a zone's default.
struct TestZone {
    int keyLow = 0;
    int keyHigh = 127;
    int velocityLow = 0;
    int velocityHigh = 127;
    int chokeGroup = 0;
    int loopMode = 2;
    int rootKey = 60;
    float release = 100.0f;
};

// Adds a zone that plays a short generated stereo tone, looped by default so
// that it sounds until released, to the group.
MZone* addTestZone(MInstrument& engine, MGroup& group, const TestZone& zone = {});

// Memory mode (no streaming) and a pool of `polyphony` in-memory voices.
void prepareEngine(MInstrument& engine, int polyphony = 32);

void sendMidi(MInstrument& engine, int status, int data1, int data2, int offset = 0);
// Dispatches everything queued, as the first sample of a one-sample block would.
void dispatchQueued(MInstrument& engine);

std::vector<MVoice*> activeVoices(MInstrument& engine);

// Renders one block into `channels` buffers and returns them.
std::vector<std::vector<float>> renderBlock(MInstrument& engine, int channels, int frames);

} // namespace kovwin::test
