#pragma once

// A stretch of one channel, processed in place.
struct MMonoBlock {
    float* samples = nullptr;
    int frames = 0;
};

// A stretch of a stereo pair, processed in place. The two channels never
// overlap.
struct MStereoBlock {
    float* left = nullptr;
    float* right = nullptr;
    int frames = 0;

    MMonoBlock leftChannel() const { return {left, frames}; }
    MMonoBlock rightChannel() const { return {right, frames}; }
};
