#pragma once

#include "convolution/ImprovConv.h"
#include "engine/dsp/MFirstOrderLowPass.h"
#include "engine/effects/MOpAmpStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// One channel of the effects chain's distortion and speaker cabinet. Two
// independent per-sample operations: the amplifier (eight-times oversampled
// op-amp stage, diode-clipper curve, output low-pass, wet/dry mix) and the
// cabinet (convolution with the built-in cabinet response). The chain uses
// either part of an object, never both.
class MAmpCabinet {
public:
    static constexpr int kOversampling = 8;
    // Every ramp runs over 0.01 s at 44,100 Hz, whatever the host rate.
    static constexpr int kRampSteps = 441;
    // The clipper's input range is [-4.5, 4.5], so the four-point lookup
    // around any position stays inside the curve's table.
    static constexpr float kClipperInputLimit = 4.5f;

    MAmpCabinet();

    MAmpCabinet(const MAmpCabinet&) = delete;
    MAmpCabinet& operator=(const MAmpCabinet&) = delete;

    // Audio thread: no allocation, no locks.
    void processAmp(float& x) noexcept;
    // Audio thread: no allocation, no locks.
    void processCabinet(float& x) noexcept;

    // Sets the drive target (0 .. 1) and advances the drive ramp by
    // parameterUpdates steps (one per parameter update); the op-amp stage is
    // redesigned for the drive when the ramp moved or the rate changed.
    void setDrive(float drive, double rate, int parameterUpdates = 1);
    void setGain(float value) { gain.setTargetValue(value); }
    void setMix(float value) { mix.setTargetValue(value); }

    // Redesigns the output low-pass for the stored rate and clears the
    // op-amp stage's state; coefficients and ramps stay.
    void prepare();

    // Copies the built-in cabinet response and builds the convolver for it
    // (head block 128). Allocates.
    void loadImpulseResponse();

    const MOpAmpStage& opAmpStage() const { return stage; }
    const MFirstOrderLowPass& outputFilter() const { return outputLowPass; }
    float designedDrive() const { return lastDesignedDrive; }
    float designedRate() const { return storedRate; }
    float driveTarget() const { return drive.getTargetValue(); }
    float gainTarget() const { return gain.getTargetValue(); }
    float gainNow() const { return gain.getCurrentValue(); }
    float mixTarget() const { return mix.getTargetValue(); }
    float mixNow() const { return mix.getCurrentValue(); }

private:
    float previousInput = 0.0f;
    MOpAmpStage stage;
    MFirstOrderLowPass outputLowPass;
    std::array<float, kOversampling> subSamples{};
    float lastDesignedDrive = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
    float storedRate = 44100.0f;
    fftconvolver::ImprovConv convolver;
    std::vector<float> impulseResponse;
};
