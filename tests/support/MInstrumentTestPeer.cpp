/*
 * Reaches MInstrument's private members for tests. It snapshots the engine-level running values
 * into a RunningState and writes them back. It also settles the gain glide, exposes the stream
 * gate and drains the MIDI queue. restoreRunningState writes the settings before deriving values
 * from them, then resets the bend, pedal, program and per-key memories.
 */
#include "support/MInstrumentTestPeer.h"

#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <iterator>

void MInstrumentTestPeer::settleMasterGain(MInstrument& engine)
{
    engine.masterGain = engine.masterGainTarget;
}

StreamServiceGate& MInstrumentTestPeer::streamGate(MInstrument& engine)
{
    return engine.streamGate;
}

std::vector<MMidiEvent> MInstrumentTestPeer::takeQueuedMidi(MInstrument& engine)
{
    std::vector<MMidiEvent> events;
    // After take(), events are popped with offset 0 and the flag set until popDue reports none
    // left, so they come out in queue order.
    engine.midiQueue.take();
    MMidiEvent event {};
    while (engine.midiQueue.popDue(0, true, event))
        events.push_back(event);
    return events;
}

MInstrumentTestPeer::RunningState MInstrumentTestPeer::runningState(const MInstrument& engine)
{
    return {engine.instrumentSettings, engine.instrumentLfo,  engine.outputFilterLeft,
            engine.outputFilterRight,  engine.bendSemitones,  engine.masterGain,
            engine.masterGainTarget,   engine.balanceLeft,    engine.balanceRight,
            engine.context.lastNote};
}

void MInstrumentTestPeer::restoreRunningState(MInstrument& engine, const RunningState& state)
{
    engine.instrumentSettings = state.settings;
    // Marks every request counted so far as handled, which leaves none pending.
    engine.settingsRequestsHandled = engine.settingsRequests.load();
    engine.deriveSettings();
    engine.instrumentLfo = state.lfo;
    engine.outputFilterLeft = state.filterLeft;
    engine.outputFilterRight = state.filterRight;
    engine.setPitchBend(0.0f);
    // Built after setPitchBend(0.0f), so it carries the centred bend target and the restored LFO's
    // current value.
    engine.context.modulation = MPitchModulation{engine.bendTarget, false, state.lfo.value};
    engine.bendSemitones = state.bendRange;
    engine.masterGain = state.gain;
    engine.masterGainTarget = state.gainTarget;
    engine.balanceLeft = state.panGainLeft;
    engine.balanceRight = state.panGainRight;
    engine.context.lastNote = state.lastNote;
    engine.pedalDown = false;
    engine.program = 0;
    // Every key's velocity goes back to 127 and its on-time to 0, and every controller goes back
    // to 0.
    std::fill(std::begin(engine.keyVelocities), std::end(engine.keyVelocities), std::uint8_t{127});
    std::fill(std::begin(engine.keyOnTimes), std::end(engine.keyOnTimes), 0.0);
    std::fill(std::begin(engine.controllerValues), std::end(engine.controllerValues), std::uint8_t{0});
}
