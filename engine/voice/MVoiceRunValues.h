#pragma once

// Per-frame values of a voice's run recorded by its control pass for the
// mixing pass.
struct MVoiceRunValues {
    // Frames recorded before the mixing pass runs: small enough for the
    // values to stay in the first-level cache.
    static constexpr int kFrames = 128;

    double position[kFrames];
    // The control pass's own: the LFO's pitch steps laid out before the
    // positions' sum.
    double increment[kFrames];
    float level[kFrames];
    double gains[2 * kFrames]; // left and right of each frame
    // Every recorded frame has the same level and gains (they are recorded
    // all the same): these, which a mixing pass may keep in registers. The
    // first heldFrames entries of level and gains hold them.
    bool levelsHeld = false;
    int heldFrames = 0;
    float heldLevel = 0.0f;
    double heldGainLeft = 0.0;
    double heldGainRight = 0.0;
};
