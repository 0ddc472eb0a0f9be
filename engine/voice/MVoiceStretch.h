#pragma once

// One stretch of a block for the voices: the engine's per-sample values, in
// which no MIDI event falls, and the host buffers the voices add into.
struct MVoiceStretch {
    int count = 0;                 // frames in the stretch
    const float* bendRatio = nullptr;
    const bool* bending = nullptr;
    // Null at LFO depth 0, where no voice's pitch depends on the LFO's
    // values: voices then take 0.
    const float* lfoValue = nullptr;
    const float* lfoPitchFactor = nullptr; // voice_steps::lfoPitchFactor of lfoValue
    // bendRatio, bending and lfoPitchFactor hold one value over the stretch.
    bool pitchHeld = false;
    const float* gain = nullptr;   // master gain
    const float* panGainLeft = nullptr;
    const float* panGainRight = nullptr;
    float** channels = nullptr;    // the host buffers
    int numChannels = 0;
    int firstFrame = 0;            // where the stretch starts in them
};
