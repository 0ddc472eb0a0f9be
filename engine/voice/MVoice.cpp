/*
 * Starts, renders and ends an in-memory voice. startNote sets the gains, the pitch ratio and the
 * glide from the zone and its instrument settings. renderFrame reads an interpolated frame, steps
 * the envelope, smooths the gains, recomputes the pitch when bend, LFO or glide need it, then
 * advances the position. readInterpolatedFrame gathers four neighbouring frames through readFrame,
 * wrapping the index inside a stream buffer and taking frames from the other buffer near its end,
 * so a subclass supplies only readFrame. steal, stop and startNote work as a chain: a stolen voice
 * parks the next note and starts it when its fast release ends.
 */
#include "engine/voice/MVoice.h"

#include "engine/model/MGroup.h"
#include "engine/voice/MVoiceSteps.h"
#include "engine/model/MInstrumentContext.h"
#include "engine/model/MZone.h"
#include "engine/dsp/Tables.h"

#include <cmath>
#include <cstdlib>

namespace {

// Positions are kept below this so that the integer part always fits.
constexpr double kLargestPosition = 4.0e18;

} // namespace

bool MVoice::startNote(MZone* zone, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    // Without a context there are no settings and no output rate, so the note is refused.
    if (zone == nullptr || zone->context == nullptr)
        return false;
    // The note is parked, not played; stop starts it once the fast release ends, and a later call
    // overwrites an earlier parked note.
    if (stolen) {
        pendingZone = zone;
        pendingNote = note;
        pendingVelocity = velocity;
        pendingChannel = channel;
        return false;
    }
    // The stream's previous-frame memory starts silent, so the first interpolation at frame 0 of a
    // buffer sees zero before it.
    lastFrameLeft = lastFrameRight = 0.0f;
    // An active voice keeps its zone, position, envelope, gains and base ratio; only the glide
    // target and note change below.
    const bool retarget = active;
    const MInstrumentSettings& s = zone->context->settings;
    const float rate = zone->context->usableSampleRate();

    if (!retarget) {
        playingZone = zone;
        context = zone->context;
        mono = zone->mono;
        streaming = s.diskStreaming != 0;
        int16Samples = s.sixteenBitSamples != 0;
        bufferFrames = s.preloadFrames;
        interpolation = s.interpolation;
        position = static_cast<double>(zone->settings.start);
        envelopeLevel = 0.0f;
        fastReleasing = false;
        increment = 1.0;
        releasing = false;
        attackPhase = true;
        currentNote = firstNote = note;
        glideCurrent = 1.0f;

        // The absolute value of the sum, not a difference: floor -48 with
        // ceiling -10 spans -48 .. +10 dB. Stored instruments rely on it.
        const std::int64_t range = std::llabs(static_cast<std::int64_t>(s.velocityFloorDb) + s.velocityCeilingDb);
        // Example: floor -48, ceiling -10 gives range 58; a curve value of 0.5 gives 0.5 * 58 - 48
        // = -19 dB.
        const float dB = velocityCurveValue(s.velocityCurve, velocity) * static_cast<float>(range) + static_cast<float>(s.velocityFloorDb);
        velocityGainValue = zone->settings.ignoreVelocity != 0 ? 1.0f : dbToGain(dB);
        gainLeft = static_cast<double>(zone->panGainLeft() * zone->volumeGain() * velocityGainValue);
        gainRight = static_cast<double>(zone->panGainRight() * zone->volumeGain() * velocityGainValue);

        const float tune = zone->group != nullptr ? zone->group->settings.tune : 0.0f;
        float semitones = (tune * 100.0f + zone->settings.fineTune) / 100.0f;
        // Root keys come from files: the difference is taken in 64 bits.
        if (zone->settings.fixedPitch == 0)
            semitones += static_cast<float>(static_cast<std::int64_t>(note) - static_cast<std::int64_t>(zone->settings.rootKey));
        const double sampleRate = zone->sampleRate;
        // Example: note 72 on root key 60 is +12 semitones, ratio 2; a 48 kHz zone played at 44.1
        // kHz scales it to about 2.177 frames per output sample.
        baseRatio = static_cast<double>(semitonesToRatio(semitones)) * (sampleRate / static_cast<double>(rate));
    }

    // Glide applies only outside polyphonic mode.
    glideTime = !codeIs(s.voiceMode, VoiceMode::polyphonic) ? s.glideTime : 0.0f;
    if (retarget) {
        // baseRatio still holds the first note's pitch, so the target is taken relative to
        // firstNote: first 60, now 64 gives about 1.26.
        glideTarget = semitonesToRatio(static_cast<float>(static_cast<int>(note) - static_cast<int>(firstNote)));
        currentNote = note;
    } else {
        // A fresh note starts at the last note's pitch and glides to its own: last note 67, this
        // note 60 starts at about 1.498 and falls to 1.
        glideCurrent = semitonesToRatio(static_cast<float>(static_cast<std::int64_t>(zone->context->lastNote) - note));
        glideTarget = 1.0f;
    }
    if (glideTime > 0.0f)
        glideStep = (glideTarget - glideCurrent) / (glideTime * rate / 1000.0f);
    else
        glideCurrent = glideTarget;
    if (codeIs(s.voiceMode, VoiceMode::polyphonic))
        glideCurrent = glideTarget = 1.0f;
    // Needs context, which a fresh start set above.
    updatePitch();

    // active is set only now, so a retarget was judged on the voice's state before this call.
    noteChannel = channel;
    active = true;
    releasing = false;
    sustained = false;
    return true;
}

const MPitchModulation& MVoice::modulationNow() const
{
    return stretchModulation != nullptr ? *stretchModulation : context->modulation;
}

void MVoice::updatePitch()
{
    const MPitchModulation& m = modulationNow();
    increment = pitchIncrement(m.bendRatio, voice_steps::lfoPitchFactor(context->settings, m.lfoValue),
                               lfoDetuneApplied);
}

double MVoice::pitchIncrement(float bendRatio, float lfoFactor, bool& lfoDetune) const
{
    const MInstrumentSettings& s = context->settings;
    const bool lfoOnPitch = codeIs(s.lfoTarget, LfoTarget::pitch);
    lfoDetune = lfoOnPitch && s.lfoDepth != 0.0f;
    return voice_steps::pitchIncrement(baseRatio, bendRatio, glideCurrent, lfoOnPitch, lfoFactor);
}

bool MVoice::renderSample(float& left, float& right)
{
    return renderFrame<false>(left, right);
}

// The body of renderSample. Devirtualised calls this class's own reads and
// envelope directly (so the compiler can inline them) and is used only for
// voices that are exactly MVoice.
template <bool Devirtualised>
bool MVoice::renderFrame(float& left, float& right)
{
    // An idle voice leaves left and right untouched.
    if (!active)
        return false;
    left = right = 0.0f;
    if constexpr (Devirtualised) {
        readInterpolatedFrame<true>(position, left, right);
        MVoice::tickEnvelope();
    } else {
        readInterpolated(position, left, right);
        tickEnvelope();
    }
    left *= envelopeLevel;
    right *= envelopeLevel;

    MZone* zone = playingZone;
    // Each gain moves a limited step toward its target per sample, so a change of the zone's
    // volume or pan during a note fades in.
    gainLeft = voice_steps::approachGain(gainLeft, gainTargetLeft());
    gainRight = voice_steps::approachGain(gainRight, gainTargetRight());
    left = static_cast<float>(left * gainLeft);
    right = static_cast<float>(right * gainRight);

    // lfoDetuneApplied forces one more update after the LFO stops applying, which removes the last
    // detune.
    bool update = modulationNow().bending || context->settings.lfoDepth > 0.0f || lfoDetuneApplied;
    if (glideTime > 0.0f) {
        glideCurrent = voice_steps::stepGlide(glideCurrent, glideTarget, glideStep);
        update = true;
    }
    if (update)
        updatePitch();

    const MZoneSettings& zs = zone->settings;
    position = voice_steps::advancePosition(position, increment, zs.loopMode, static_cast<double>(zs.loopStart),
                                            static_cast<double>(zs.loopEnd));
    // NaN positions (from broken tuning values) end the voice too.
    if (!(position < static_cast<double>(zs.end)))
        stop();
    return active;
}

void MVoice::tickEnvelope()
{
    // stepEnvelope reports false when the envelope has ended, which ends the voice.
    if (!voice_steps::stepEnvelope(envelopeLevel, attackPhase, releasing, envelopeCoefficients()))
        stop();
}

voice_steps::EnvelopeCoefficients MVoice::envelopeCoefficients() const
{
    const MZone* zone = playingZone;
    const float release = zone->releaseCoefficient();
    return {zone->attackCoefficient(), zone->decayCoefficient(),
            (stolen || fastReleasing) ? kFastReleaseCoefficient : release, release == 0.0f, zone->sustainGain()};
}

double MVoice::gainTargetLeft() const
{
    const MZone* zone = playingZone;
    return static_cast<double>(zone->volumeGain() * zone->panGainLeft()) * static_cast<double>(velocityGainValue);
}

double MVoice::gainTargetRight() const
{
    const MZone* zone = playingZone;
    return static_cast<double>(zone->volumeGain() * zone->panGainRight()) * static_cast<double>(velocityGainValue);
}

void MVoice::release()
{
    if (active)
        releasing = true;
}

void MVoice::fastRelease()
{
    if (active) {
        fastReleasing = true;
        releasing = true;
    }
}

void MVoice::stop()
{
    // active is cleared before the parked note starts, so startNote treats it as a fresh start,
    // not a legato retarget.
    active = false;
    fastReleasing = false;
    if (stolen) {
        // The stolen mark goes first, or startNote would park the note again.
        stolen = false;
        MZone* next = pendingZone;
        pendingZone = nullptr;
        if (next != nullptr)
            startNote(next, pendingNote, pendingVelocity, pendingChannel);
    }
}

void MVoice::steal()
{
    if (!active)
        return;
    // A second steal does not wait for the fast release.
    if (stolen) {
        stop();
        return;
    }
    stolen = true;
    release();
}

void MVoice::cancelPending()
{
    stolen = false;
    pendingZone = nullptr;
}

bool MVoice::hasPendingNote(std::uint8_t note, std::uint8_t channel)
{
    return stolen && pendingZone != nullptr && pendingNote == note && (pendingChannel == 0 || pendingChannel == channel);
}

void MVoice::readInterpolated(double at, float& left, float& right)
{
    readInterpolatedFrame<false>(at, left, right);
}

template <bool Devirtualised>
void MVoice::readInterpolatedFrame(double at, float& left, float& right)
{
    const auto readFrame = [this](std::int64_t frame, float& l, float& r, bool otherBuffer) {
        if constexpr (Devirtualised)
            MVoice::readFrame(frame, l, r, otherBuffer);
        else
            this->readFrame(frame, l, r, otherBuffer);
    };
    // Negative and NaN positions both fail this test and read from frame 0.
    if (!(at >= 0.0))
        at = 0.0;
    if (at > kLargestPosition)
        at = kLargestPosition;
    const double whole = std::floor(at);
    // The clamp above keeps the position below 2^63, so this conversion cannot overflow.
    std::int64_t i = static_cast<std::int64_t>(whole);
    const float f = static_cast<float>(at - whole);
    const std::int64_t n = bufferFrames;
    const bool buffered = streaming && n > 0;
    // Streaming voices index within the current buffer: with n = 4096, position 5000.3 reads
    // around frame 904.
    if (buffered)
        i %= n;
    // An integral position needs no neighbours.
    if (f == 0.0f) {
        readFrame(i, left, right, false);
        return;
    }

    float l[4];
    float r[4];
    // Before frame 0, a buffered voice uses the remembered previous frame; zone data has only
    // silence there.
    if (i > 0)
        readFrame(i - 1, l[0], r[0], false);
    else if (buffered)
        l[0] = lastFrameLeft, r[0] = lastFrameRight;
    else
        l[0] = r[0] = 0.0f;
    readFrame(i, l[1], r[1], false);
    // Near a buffer's end the missing neighbours are the first frames of the other buffer: at i =
    // 4095 of 4096, frames 0 and 1 come from there.
    if (buffered && i == n - 1) {
        readFrame(0, l[2], r[2], true);
        readFrame(1, l[3], r[3], true);
    } else if (buffered && i == n - 2) {
        readFrame(i + 1, l[2], r[2], false);
        readFrame(0, l[3], r[3], true);
    } else {
        readFrame(i + 1, l[2], r[2], false);
        readFrame(i + 2, l[3], r[3], false);
    }
    left = interpolate4(f, l[0], l[1], l[2], l[3], interpolation);
    // Mono data has one channel, so the right channel repeats the left.
    right = mono ? left : interpolate4(f, r[0], r[1], r[2], r[3], interpolation);
}

void MVoice::readFrame(std::int64_t frame, float& left, float& right, bool)
{
    // The zone's data is contiguous, so otherBuffer has no meaning here.
    playingZone->frameAt(frame, left, right);
}

// The templates are defined only in this file; these explicit instantiations let other files call
// them.
template bool MVoice::renderFrame<true>(float& left, float& right);
template bool MVoice::renderFrame<false>(float& left, float& right);
template void MVoice::readInterpolatedFrame<true>(double position, float& left, float& right);
