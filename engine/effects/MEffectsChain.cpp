/*
 * Runs the instrument's effects on stereo blocks in place on the audio thread and takes settings
 * from other threads through a mailbox. setParameters derives parameters at the stored tempo and
 * publishes them. process picks up the newest at the start of a block and advances the amp drive
 * ramp one step for each update published since the last pickup. It then runs the enabled stages
 * window by window. Once the output has stayed quiet past the delay lines plus a fixed tail, it
 * clears every stage and skips work until a sounding input frame arrives. prepare clamps the rate
 * and never runs during process.
 */
#include "engine/effects/MEffectsChain.h"

#include "engine/settings/MInstrumentSettings.h"

#include <algorithm>
#include <cmath>

MEffectsChain::MEffectsChain() = default;

void MEffectsChain::setParameters(const MInstrumentSettings& s)
{
    // The two tempo values are separate relaxed loads, so a setTempo running at the same time may
    // give a derivation with the new bpm and the old beats per bar.
    const MEffectsParameters p = deriveEffectsParameters(s, bpm.load(std::memory_order_relaxed),
                                                         beatsPerBar.load(std::memory_order_relaxed));
    // Counted before publish's release exchange, so a reader that takes this value also sees this
    // count.
    parameterUpdates.fetch_add(1, std::memory_order_relaxed);
    parameterMailbox.publish(p);
}

void MEffectsChain::setTempo(float newBpm, int newBeatsPerBar)
{
    bpm.store(newBpm, std::memory_order_relaxed);
    beatsPerBar.store(newBeatsPerBar, std::memory_order_relaxed);
}

bool MEffectsChain::applyPendingParameters() noexcept
{
    if (!parameterMailbox.take(pickedUp))
        return false;
    const std::uint32_t updates = parameterUpdates.load(std::memory_order_relaxed);
    // Unsigned subtraction stays correct when the counter wraps. If three updates were published
    // since the last pickup, only the newest values are applied, but the drive ramp still advances
    // three steps.
    const std::uint32_t newUpdates = updates - appliedParameterUpdates;
    appliedParameterUpdates = updates;
    // The drive ramp settles after kRampSteps updates; more change nothing.
    const int steps = static_cast<int>(std::clamp<std::uint32_t>(newUpdates, 1, MAmpCabinet::kRampSteps));
    applyParameters(pickedUp, steps);
    return true;
}

// A disabled stage's settings are not forwarded. Each published set carries every value, so the
// set that enables a stage also brings its settings.
void MEffectsChain::applyParameters(const MEffectsParameters& p, int updates) noexcept
{
    ampOn = p.ampOn;
    delayOn = p.delayOn;
    chorusOn = p.chorusOn;
    reverbOn = p.reverbOn;
    if (ampOn) {
        // Only the amplifier objects take settings. The cabinet objects are switched only by their
        // flag.
        for (const int role : {ampLeft, ampRight}) {
            ampCabinets[role].setDrive(p.ampDrive, rate, updates);
            ampCabinets[role].setGain(p.ampGain);
            ampCabinets[role].setMix(p.ampMix);
        }
    }
    cabinetOn = p.cabinetOn;
    if (delayOn) {
        const float lineRate = static_cast<float>(rate);
        delay.setTimeLeft(p.delayTimeLeft, lineRate);
        delay.setTimeRight(p.delayTimeRight, lineRate);
        delay.setFeedback(p.delayFeedback);
        delay.setMix(p.delayMix);
    }
    if (chorusOn) {
        chorus.setRate(p.chorusRate);
        chorus.setDepth(p.chorusDepth);
        chorus.setMix(p.chorusMix);
    }
    if (reverbOn)
        reverb.setParameters(p.reverb);
}

namespace {

bool silent(float sample)
{
    return std::fabs(sample) < MEffectsChain::kSilence; // NaN is not silent
}

// Frames from the start of the block in which both channels are silent.
int leadingSilentFrames(const MStereoBlock& block)
{
    int i = 0;
    while (i < block.frames && silent(block.left[i]) && silent(block.right[i]))
        ++i;
    return i;
}

bool anySounding(const MStereoBlock& block)
{
    return leadingSilentFrames(block) < block.frames;
}

// Frame after frame, left then right: the same sum however the frames are cut.
double addSquares(double sum, const MStereoBlock& block)
{
    for (int i = 0; i < block.frames; ++i) {
        sum += static_cast<double>(block.left[i]) * static_cast<double>(block.left[i]);
        sum += static_cast<double>(block.right[i]) * static_cast<double>(block.right[i]);
    }
    return sum;
}

MStereoBlock framesOf(const MStereoBlock& block, int first, int count)
{
    return {block.left + first, block.right + first, count};
}

} // namespace

// Silence is judged over windows of kLevelWindow frames counted from the
// last restart, and the block is cut at their ends: a block and the same
// frames one by one clear the stages at the same frame.
void MEffectsChain::process(const MStereoBlock& block) noexcept
{
    if (applyPendingParameters()) {
        // New parameters may move ramps that the silent frames would see.
        idle = false;
        restartQuietCount();
    }
    if (!anyStageOn())
        return;
    int done = 0;
    while (done < block.frames) {
        if (idle) {
            // While idle, silent frames pass through untouched. The first sounding frame wakes the
            // chain, and window counting restarts from that frame.
            done += leadingSilentFrames(framesOf(block, done, block.frames - done));
            if (done == block.frames)
                return;
            idle = false;
            restartQuietCount();
        }
        // A part never crosses a window end. For example, with 60 frames of the window already
        // counted and a window of 64, a 10-frame block runs as 4 frames and then 6.
        const int count = std::min(block.frames - done, kLevelWindow - windowFrames);
        const MStereoBlock part = framesOf(block, done, count);
        // Sounding is judged on the stages' input, while energy is summed from their output.
        windowSounding = windowSounding || anySounding(part);
        processStages(part);
        windowEnergy = addSquares(windowEnergy, part);
        windowFrames += count;
        done += count;
        if (windowFrames == kLevelWindow) {
            // This is the energy both channels would reach sitting at the silence threshold on
            // every frame: 2 × window × threshold².
            const double silentEnergy = 2.0 * kLevelWindow * static_cast<double>(kSilence) * static_cast<double>(kSilence);
            const bool quiet = !windowSounding && windowEnergy < silentEnergy;
            // A window that is not quiet resets the run of quiet frames to zero.
            quietFrames = quiet ? quietFrames + kLevelWindow : 0;
            windowFrames = 0;
            windowSounding = false;
            windowEnergy = 0.0;
            if (quietFrames >= tailFrames()) {
                // Histories are cleared only after the longer delay line and the fixed tail have
                // passed quietly.
                clearStages();
                idle = true;
            }
        }
    }
}

void MEffectsChain::restartQuietCount() noexcept
{
    quietFrames = 0;
    windowFrames = 0;
    windowSounding = false;
    windowEnergy = 0.0;
}

std::int64_t MEffectsChain::tailFrames() const noexcept
{
    const std::int64_t line = delayOn ? std::max(delay.lengthLeft(), delay.lengthRight()) : 0;
    return line + static_cast<std::int64_t>(rate * kTailSeconds);
}

void MEffectsChain::processStages(const MStereoBlock& block) noexcept
{
    if (ampOn) {
        ampCabinets[ampLeft].process(block.leftChannel());
        ampCabinets[ampRight].process(block.rightChannel());
    }
    if (cabinetOn) {
        ampCabinets[cabinetLeft].process(block.leftChannel());
        ampCabinets[cabinetRight].process(block.rightChannel());
    }
    if (delayOn)
        delay.process(block);
    if (chorusOn)
        chorus.process(block);
    if (reverbOn)
        reverb.processStereo(block.left, block.right, block.frames);
}

void MEffectsChain::prepare(const MStageSetup& setup)
{
    const double newRate = setup.sampleRate;
    // A NaN or infinite rate falls back to the initial rate. Any other rate is clamped, and every
    // stage is prepared with that limited value.
    rate = std::isfinite(newRate) ? std::clamp(newRate, kLowestRate, kHighestRate) : kInitialRate;
    const MStageSetup limited{rate};
    reverb.setSampleRate(rate);
    chorus.prepare(limited);
    for (MAmpCabinet& object : ampCabinets)
        object.prepare(limited);
    reverb.reset();
    delay.prepare(limited);
    // Processing resumes at once, and silence is measured afresh at the new rate.
    idle = false;
    restartQuietCount();
}

void MEffectsChain::reset() noexcept
{
    // Clearing without going idle means the next block is processed rather than skipped.
    clearStages();
    idle = false;
    restartQuietCount();
}

void MEffectsChain::clearStages() noexcept
{
    // Shared by reset and the idle detection in process. Histories are cleared, and ramp targets
    // and parameters are kept.
    for (MAmpCabinet& object : ampCabinets)
        object.reset();
    delay.reset();
    chorus.reset();
    reverb.reset();
}
