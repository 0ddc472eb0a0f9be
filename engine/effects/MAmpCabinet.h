#pragma once

#include "convolution/ImprovConv.h"
#include "engine/dsp/MAudioBlock.h"
#include "engine/dsp/MFirstOrderLowPass.h"
#include "engine/dsp/MStageSetup.h"
#include "engine/effects/MOpAmpStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

// One channel of the effects chain's distortion or speaker cabinet, by role:
// the amplifier (eight-times oversampled op-amp stage, diode-clipper curve,
// output low-pass, wet/dry mix) or the cabinet (convolution with the
// built-in cabinet response). Only a cabinet builds a convolver.
class MAmpCabinet {
public:
    enum Role { amplifier, cabinet };

    static constexpr int kOversampling = 8;
    // Every ramp runs over 0.01 s at 44,100 Hz, whatever the host rate.
    static constexpr int kRampSteps = 441;
    // The clipper's input range is [-4.5, 4.5], so the four-point lookup
    // around any position stays inside the curve's table.
    static constexpr float kClipperInputLimit = 4.5f;

    // Frames the amplifier oversamples at a time (its scratch on the stack).
    static constexpr int kChunkFrames = 32;

    // A cabinet builds its convolver here (allocates).
    explicit MAmpCabinet(Role role);

    MAmpCabinet(const MAmpCabinet&) = delete;
    MAmpCabinet& operator=(const MAmpCabinet&) = delete;

    // Audio thread: no allocation, no locks. Runs the object's role.
    void process(const MMonoBlock& block) noexcept;

    // Sets the drive target (0 .. 1) and advances the drive ramp by
    // parameterUpdates steps (one per parameter update); the op-amp stage is
    // redesigned for the drive when the ramp moved or the rate changed.
    void setDrive(float drive, double rate, int parameterUpdates = 1);
    void setGain(float value) { gain.setTargetValue(value); }
    void setMix(float value) { mix.setTargetValue(value); }

    // Redesigns the output low-pass and clears the op-amp stage's state;
    // the stage's coefficients, the ramps and the convolver's history stay.
    // The low-pass depends only on the ratio of its cutoff to its rate, so it
    // is designed at the rate of the stage's last design; a new rate reaches
    // the stage with the next setDrive. Not concurrent with process.
    void prepare(const MStageSetup& setup);
    // Clears every history (op-amp stage, output low-pass, previous input,
    // convolver) and settles the ramps at their targets. No allocation. Not
    // concurrent with process.
    void reset() noexcept;

    Role role() const { return part; }

    const MOpAmpStage& opAmpStage() const { return stage; }
    const fftconvolver::ImprovConv& cabinetConvolver() const { return convolver; }
    const MFirstOrderLowPass& outputFilter() const { return outputLowPass; }
    float designedDrive() const { return lastDesignedDrive; }
    float designedRate() const { return storedRate; }
    float driveTarget() const { return drive.getTargetValue(); }
    float gainTarget() const { return gain.getTargetValue(); }
    float gainNow() const { return gain.getCurrentValue(); }
    float mixTarget() const { return mix.getTargetValue(); }
    float mixNow() const { return mix.getCurrentValue(); }

private:
    void processAmplifier(const MMonoBlock& block) noexcept;
    void processCabinet(const MMonoBlock& block) noexcept;

    Role part;
    float previousInput = 0.0f;
    MOpAmpStage stage;
    MFirstOrderLowPass outputLowPass;
    float lastDesignedDrive = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
    float storedRate = 44100.0f;
    fftconvolver::ImprovConv convolver;
};
