#include "engine/effects/MEffectsChain.h"

#include "engine/settings/MInstrumentSettings.h"

#include <algorithm>
#include <cmath>

MEffectsChain::MEffectsChain() = default;

void MEffectsChain::setParameters(const MInstrumentSettings& s)
{
    const MEffectsParameters p = deriveEffectsParameters(s, bpm.load(std::memory_order_relaxed),
                                                         beatsPerBar.load(std::memory_order_relaxed));
    parameterUpdates.fetch_add(1, std::memory_order_relaxed);
    parameterMailbox.publish(p);
}

void MEffectsChain::setTempo(float newBpm, int newBeatsPerBar)
{
    bpm.store(newBpm, std::memory_order_relaxed);
    beatsPerBar.store(newBeatsPerBar, std::memory_order_relaxed);
}

void MEffectsChain::applyPendingParameters() noexcept
{
    if (!parameterMailbox.take(pickedUp))
        return;
    const std::uint32_t updates = parameterUpdates.load(std::memory_order_relaxed);
    const std::uint32_t newUpdates = updates - appliedParameterUpdates;
    appliedParameterUpdates = updates;
    // The drive ramp settles after kRampSteps updates; more change nothing.
    const int steps = static_cast<int>(std::clamp<std::uint32_t>(newUpdates, 1, MAmpCabinet::kRampSteps));
    applyParameters(pickedUp, steps);
}

void MEffectsChain::applyParameters(const MEffectsParameters& p, int updates) noexcept
{
    ampOn = p.ampOn;
    delayOn = p.delayOn;
    chorusOn = p.chorusOn;
    reverbOn = p.reverbOn;
    if (ampOn) {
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

void MEffectsChain::process(const MStereoBlock& block) noexcept
{
    applyPendingParameters();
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

void MEffectsChain::prepare(const MProcessSpec& spec)
{
    const double newRate = spec.sampleRate;
    rate = std::isfinite(newRate) ? std::clamp(newRate, kLowestRate, kHighestRate) : kInitialRate;
    const MProcessSpec limited{rate};
    reverb.setSampleRate(rate);
    chorus.prepare(limited);
    for (MAmpCabinet& object : ampCabinets)
        object.prepare(limited);
    reverb.reset();
    delay.prepare(limited);
}

void MEffectsChain::reset() noexcept
{
    for (MAmpCabinet& object : ampCabinets)
        object.reset();
    delay.reset();
    chorus.reset();
    reverb.reset();
}
