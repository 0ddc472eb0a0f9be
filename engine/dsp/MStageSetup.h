#pragma once

// What a processing stage is prepared for. Passed to prepare, which may
// allocate and never runs while the stage processes.
struct MStageSetup {
    double sampleRate = 0.0;
};
