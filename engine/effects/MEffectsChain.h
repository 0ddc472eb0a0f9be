#pragma once

#include "engine/effects/MAmpCabinet.h"
#include "engine/effects/MChorus.h"
#include "engine/effects/MEffectsParameters.h"
#include "engine/dsp/MAudioBlock.h"
#include "engine/dsp/MLatestValueMailbox.h"
#include "engine/dsp/MStageSetup.h"
#include "engine/effects/MStereoDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

struct MInstrumentSettings;

// The instrument's effects for output pair 0, in a fixed order: amplifier,
// speaker cabinet, stereo delay, chorus, reverb, each switched by the
// settings.
//
// Threads: setParameters and setTempo are safe on any thread while the
// audio thread runs process. The engine calls them from its render (a
// settings change is derived at the start of the next block, a tempo change
// in it) and from the host's preparation call (a new rate, on the host's
// thread or the loader's, while no block renders). setParameters derives a
// complete parameter snapshot and hands it over through a lock-free
// mailbox; process picks up the latest snapshot at its start and applies it
// to the stages. Ramps, filter states and designs are touched only by the
// audio thread. prepare and reset run in the host's preparation call, never
// concurrently with process.
class MEffectsChain {
public:
    enum AmpCabinetRole { ampLeft = 0, ampRight = 1, cabinetLeft = 2, cabinetRight = 3 };

    static constexpr double kInitialRate = 48000.0;
    static constexpr float kInitialBpm = 120.0f;
    static constexpr int kInitialBeatsPerBar = 4;
    // Rates the chain accepts; others are limited to this range (not finite:
    // 48,000 Hz). The reverb's comb lengths are integers of rate x tuning.
    static constexpr double kLowestRate = 1000.0;
    static constexpr double kHighestRate = 768000.0;
    // Silence: input samples whose magnitude stays below this (-120 dBFS),
    // and output whose level (root mean square over a window) does. The
    // reverb's loops settle into a faint ripple of rounding around that
    // level instead of dying out, so the output is judged by its level.
    static constexpr float kSilence = 1.0e-6f;
    static constexpr int kLevelWindow = 1024;
    // How long input and output must both stay silent, beyond the delay's
    // longest line in use, before the tails count as dead: the chorus lines,
    // the cabinet's response, the amplifier's filters and the reverb's loops
    // all ring out well within it.
    static constexpr double kTailSeconds = 0.5;

    MEffectsChain();

    MEffectsChain(const MEffectsChain&) = delete;
    MEffectsChain& operator=(const MEffectsChain&) = delete;

    // Audio thread: no allocation, no locks, no file I/O. A stretch of
    // frames in place, stage after stage; first applies parameters handed
    // over since the last call. Once input and output have stayed silent
    // (kSilence) long enough for every tail to have died, the stages are
    // cleared and left alone (the chain is idle) until a sample of input is
    // not silent or parameters arrive; silent input passes through as it
    // is. Cut at any frames, a stretch gives the same samples.
    void process(const MStereoBlock& block) noexcept;

    // Any thread. Takes effect at the next process.
    void setParameters(const MInstrumentSettings& s);

    // Host preparation call (allocates, not concurrent with process). Does
    // not apply the settings again: the caller re-applies them.
    void prepare(const MStageSetup& setup);
    // Clears every stage's history (lines, filter and convolver memories,
    // reverb) and settles the ramps at their targets. No allocation; not
    // concurrent with process. Parameters and switches stay.
    void reset() noexcept;

    // Any thread. Stored only; delay times follow at the next setParameters.
    void setTempo(float bpm, int beatsPerBar);

    double sampleRate() const { return rate; }
    // Audio thread (or while it does not run): the stages are cleared and skipped.
    bool isIdle() const { return idle; }
    float tempo() const { return bpm.load(std::memory_order_relaxed); }
    int tempoBeatsPerBar() const { return beatsPerBar.load(std::memory_order_relaxed); }
    bool ampIsOn() const { return ampOn; }
    bool cabinetIsOn() const { return cabinetOn; }
    bool delayIsOn() const { return delayOn; }
    bool chorusIsOn() const { return chorusOn; }
    bool reverbIsOn() const { return reverbOn; }
    const MAmpCabinet& ampCabinet(AmpCabinetRole role) const { return ampCabinets[role]; }
    const MStereoDelay& delayStage() const { return delay; }
    const MChorus& chorusStage() const { return chorus; }

private:
    bool anyStageOn() const { return ampOn || cabinetOn || delayOn || chorusOn || reverbOn; }
    void processStages(const MStereoBlock& block) noexcept;
    void clearStages() noexcept;
    void restartQuietCount() noexcept;
    // Frames of silent input and output that show every tail has died.
    std::int64_t tailFrames() const noexcept;
    // Whether parameters were picked up.
    bool applyPendingParameters() noexcept;
    void applyParameters(const MEffectsParameters& p, int parameterUpdates) noexcept;

    juce::Reverb reverb;
    MStereoDelay delay;
    std::array<MAmpCabinet, 4> ampCabinets{{MAmpCabinet(MAmpCabinet::amplifier), MAmpCabinet(MAmpCabinet::amplifier),
                                            MAmpCabinet(MAmpCabinet::cabinet), MAmpCabinet(MAmpCabinet::cabinet)}};
    MChorus chorus;
    double rate = kInitialRate;
    bool ampOn = false;
    bool delayOn = false;
    bool chorusOn = false;
    bool reverbOn = false;
    bool cabinetOn = false;
    bool idle = false;
    // Frames in whole windows up to now in which input and output were both silent.
    std::int64_t quietFrames = 0;
    // The window being measured: frames so far, whether an input sample
    // sounded, and the output's sum of squares.
    int windowFrames = 0;
    bool windowSounding = false;
    double windowEnergy = 0.0;
    std::atomic<float> bpm{kInitialBpm};
    std::atomic<int> beatsPerBar{kInitialBeatsPerBar};

    MLatestValueMailbox<MEffectsParameters> parameterMailbox;
    // Every setParameters call counts: the amplifier's drive ramp advances
    // one step per parameter update, also when the audio thread picks up
    // several updates at once.
    std::atomic<std::uint32_t> parameterUpdates{0};
    std::uint32_t appliedParameterUpdates = 0;
    MEffectsParameters pickedUp;
};
