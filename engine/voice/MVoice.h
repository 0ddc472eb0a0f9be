#pragma once

#include <cstdint>

#include "engine/voice/MVoiceStretch.h"

class MZone;
struct MInstrumentContext;
struct MPitchModulation;
struct MVoiceRunValues;
namespace voice_steps {
struct EnvelopeCoefficients;
}

// One sounding note of a zone: reads the zone's frames at a fractional
// position through 4-point interpolation, applies an attack-decay-sustain-
// release envelope, smoothed level/pan/velocity gains and a pitch made of the
// note's transposition, the pitch bend, the LFO and a glide from the
// previous note. The engine owns a fixed pool; MDSVoice derives from this
// class to play streamed data and overrides the destructor, startNote,
// readInterpolated and readFrame.
//
// Everything here runs on the audio thread (zone deletion and loads stop
// voices on the loading thread while processing is suspended).
class MVoice {
public:
    // Release coefficient of a stolen or fast-released voice: about 2 ms at
    // 44.1 kHz, short enough to free the voice quickly without a click.
    static constexpr float kFastReleaseCoefficient = 0.02242f;
    // The attack aims above 1 and the release below 0 so that both exponential
    // segments reach their end in finite time.
    static constexpr float kAttackAim = 1.5873016f;
    static constexpr float kReleaseUndershoot = 0.5873016f;
    // Per-sample step limit of the smoothed gains, so that level and pan
    // changes do not click.
    static constexpr double kGainStep = 0.01;

    MVoice() = default;
    virtual ~MVoice() = default;
    MVoice(const MVoice&) = delete;
    MVoice& operator=(const MVoice&) = delete;

    // Starts the voice, or retargets an active one (legato glide). While the
    // voice is being stolen the note is kept as pending and false returned.
    // No allocation, no locks.
    virtual bool startNote(MZone* zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    // One output frame; returns whether the voice is still active (nothing is
    // written when it is idle). No allocation, no locks, no file access.
    virtual bool renderSample(float& left, float& right);
    // The same frames as renderSample called sample by sample over one
    // stretch of a block, added into the voice's output pair; a plain MVoice
    // runs them without virtual calls. No allocation, no locks.
    virtual void renderStretch(const MVoiceStretch& stretch);
    virtual MZone* zone() { return playingZone; }
    virtual bool isActive() { return active; }
    virtual bool isReleasing() { return releasing; }
    // Note-off: the envelope enters release.
    virtual void release();
    // Release with the fixed fast coefficient.
    virtual void fastRelease();
    // Ends the voice at once; a stolen voice then starts its pending note.
    virtual void stop();
    // Releases fast and keeps the next startNote as the pending note; a
    // second steal stops the voice at once. An idle voice is not stolen.
    virtual void steal();
    // Drops the pending note and the stolen mark.
    virtual void cancelPending();
    virtual std::uint8_t note() { return currentNote; }
    // MIDI channel + 1 of a channel-bound voice, 0 for any channel.
    virtual std::uint8_t channel() { return noteChannel; }
    virtual double startTime() { return startMs; }
    virtual void setStartTime(double ms) { startMs = ms; }
    virtual bool isSustained() { return sustained; }
    virtual void setSustained(bool held) { sustained = held; }
    // Being stolen with that pending note; a pending channel of 0 matches any channel.
    virtual bool hasPendingNote(std::uint8_t note, std::uint8_t channel);
    virtual void tickEnvelope();
    virtual void readInterpolated(double position, float& left, float& right);
    // One frame of sample data; this class reads the zone's data and ignores
    // otherBuffer.
    virtual void readFrame(std::int64_t frame, float& left, float& right, bool otherBuffer);

    float level() const { return envelopeLevel; }
    float velocityGain() const { return velocityGainValue; }
    double currentIncrement() const { return increment; }
    double currentPosition() const { return position; }
    float glideRatio() const { return glideCurrent; }

protected:
    // For voices that read their frames from stream buffers of their own
    // rather than from the zone's data (MDSVoice).
    struct ReadsStreamBuffers {};
    explicit MVoice(ReadsStreamBuffers) : readsZoneData(false) {}

    template <bool Devirtualised>
    bool renderFrame(float& left, float& right);
    template <bool Devirtualised>
    void readInterpolatedFrame(double position, float& left, float& right);

    // Recomputes the increment from the base ratio, the bend, the glide and
    // the LFO.
    void updatePitch();
    // The bend and LFO values of the frame being rendered: the engine's at
    // its current sample, or the stretch's while renderStretch renders a
    // frame sample by sample (a pending note started there takes them too).
    const MPitchModulation& modulationNow() const;
    // The increment updatePitch gives for this bend ratio and LFO pitch factor
    // (voice_steps::lfoPitchFactor); also whether it includes an LFO detune.
    double pitchIncrement(float bendRatio, float lfoFactor, bool& lfoDetune) const;
    // The zone's envelope coefficients as this voice uses them now.
    voice_steps::EnvelopeCoefficients envelopeCoefficients() const;
    // Where the smoothed gains head: the zone's volume and pan with the
    // velocity gain.
    double gainTargetLeft() const;
    double gainTargetRight() const;

private:
    // Renders frames of a stretch from `first` on for as long as the voice
    // neither stops nor starts a pending note, without virtual calls, adding
    // into outLeft/outRight (null: the voice is not heard). Returns the first
    // frame it did not render. Only for plain in-memory voices.
    int renderRun(const MVoiceStretch& stretch, int first, float* outLeft, float* outRight);
    // The per-sample sums of renderRun's frames [first, end), from the
    // positions, envelope levels and gains its control pass recorded.
    // No pitch update is due over frames [first, end).
    bool pitchSteadyOver(const MVoiceStretch& stretch, int first, int end) const;
    // The envelope sits at a fixed point and the gains at their targets: one
    // step leaves them as they are, and so does every later step.
    bool levelsSteady(const voice_steps::EnvelopeCoefficients& envelope, double targetLeft, double targetRight) const;
    using MixFunction = void (MVoice::*)(const MVoiceRunValues&, int, int, const MVoiceStretch&, float*, float*);
    static MixFunction mixFunction(bool int16, bool monoData, int interpolationType);
    template <typename Sample, bool Mono, int Interpolation>
    void mixRun(const MVoiceRunValues& run, int first, int end, const MVoiceStretch& stretch,
                float* outLeft, float* outRight);

protected:

    // Whether the frames come from the zone's data, so the render may read
    // them directly (renderRun) instead of through readFrame. Fixed at
    // construction: the render needs no type test.
    const bool readsZoneData = true;
    MZone* playingZone = nullptr;
    // The engine's read-only face, taken from the zone at a fresh start.
    const MInstrumentContext* context = nullptr;
    // Set only while renderStretch renders one frame sample by sample.
    const MPitchModulation* stretchModulation = nullptr;
    bool mono = false;
    bool streaming = false;
    bool int16Samples = false;
    std::int32_t bufferFrames = 0;
    std::int32_t interpolation = 0;
    bool active = false;
    bool releasing = false;
    bool attackPhase = false;
    bool sustained = false;
    double startMs = 0.0;
    bool stolen = false;
    bool fastReleasing = false;
    MZone* pendingZone = nullptr;
    std::uint8_t pendingNote = 0;
    std::uint8_t pendingVelocity = 0;
    std::uint8_t pendingChannel = 0;
    double increment = 0.0;
    double baseRatio = 0.0;
    double position = 0.0;
    std::uint8_t currentNote = 0;
    std::uint8_t firstNote = 0;
    std::uint8_t noteChannel = 0;
    double gainLeft = 0.0;
    double gainRight = 0.0;
    float envelopeLevel = 0.0f;
    float velocityGainValue = 0.0f;
    float glideCurrent = 1.0f;
    float glideTarget = 1.0f;
    float glideStep = 0.0f;
    float glideTime = 0.0f;
    // The frame before the current stream buffer (streaming voices).
    float lastFrameLeft = 0.0f;
    float lastFrameRight = 0.0f;
    // The last pitch update included an LFO detune: one more update is due
    // when the LFO stops applying, or the voice would keep that detune.
    bool lfoDetuneApplied = false;
};
