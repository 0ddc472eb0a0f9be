// MIDI queue, dispatch, group switching and the controller table.
#include "engine/instrument/MInstrument.h"

#include "engine/instrument/MGroupTriggers.h"

#include "engine/model/MGroup.h"
#include "engine/voice/MVoice.h"
#include "engine/dsp/Tables.h"

#include "platform/MillisecondClock.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace {

// Controllers 72–76 write group scales; 91 the reverb send.
constexpr double kScaleControllerDivisor = 63.5;
// Controller 74 maps its value onto the cutoff as (value / 127)^5.
constexpr double kCutoffCurveExponent = 0.2;
constexpr int kBendCentre = 8192;

} // namespace

void MInstrument::enqueueMidi(int type, int channel, int data1, int data2, int sampleOffset)
{
    MMidiEvent event;
    event.status = static_cast<std::uint8_t>((type & 0xF0) | (channel & 0x0F));
    event.data1 = static_cast<std::uint8_t>(data1 & 0xFF);
    event.data2 = static_cast<std::uint8_t>(data2 & 0xFF);
    event.pad = 0;
    // "As soon as possible": sample 0 of the next block, still behind every
    // event queued before it.
    event.sampleOffset = sampleOffset == -1 ? 0 : sampleOffset;
    midiQueue.push(event);
}

void MInstrument::enqueueRawMidi(const std::uint8_t bytes[3], int sampleOffset)
{
    enqueueMidi(bytes[0] & 0xF0, bytes[0] & 0x0F, bytes[1], bytes[2], sampleOffset);
}

void MInstrument::dispatchMidi(int sampleIndex, bool lastSample)
{
    if (sampleIndex == 0) {
        midiQueue.take();
        if (controllerResetRequested.exchange(false, std::memory_order_acq_rel))
            dispatchControllerReset();
    }
    MMidiEvent event;
    while (midiQueue.popDue(sampleIndex, lastSample, event))
        dispatchEvent(event);
}

void MInstrument::dispatchEvent(const MMidiEvent& event)
{
    updateGroupTriggers(event);

    // Bytes beyond 7 bits come from layouts and editors, not from MIDI: they
    // would index past the per-key and per-controller memories.
    const bool validData = isMidiDataByte(event.data1) && isMidiDataByte(event.data2);
    const std::uint8_t note = event.data1;

    if (validData && (isNoteOn(event) || isNoteOff(event))) {
        for (MGroup* active : walkActiveGroups()) {
            MGroup& group = *active;
            if (isNoteOn(event)) {
                if (!group.settings.releaseTrigger)
                    startNoteInGroup(group, event);
                keyVelocities[note] = event.data2;
                keyOnTimes[note] = platform::millisecondClock();
            } else if (group.settings.releaseTrigger && !pedalDown) {
                MMidiEvent trigger = event;
                trigger.data2 = releaseTriggerVelocity(group, note);
                startNoteInGroup(group, trigger);
            }
        }
    }

    switch (midiType(event)) {
    case 0x80:
    case 0x90:
        if (validData && isNoteOff(event)) {
            const auto channel = static_cast<std::uint8_t>(midiChannel(event) + 1);
            // Each found voice leaves the candidates by entering release; the
            // bound only guards against a voice that refuses to.
            for (int guard = 0; guard <= voicePool.size(); ++guard) {
                MVoice* voice = findVoiceToRelease(note, channel);
                if (voice == nullptr)
                    break;
                voice->release();
            }
        }
        break;
    case 0xA0:
        if (codeIs(instrumentSettings.lfoSource, LfoSource::polyAftertouch))
            instrumentSettings.lfoDepth = static_cast<float>(event.data2) / 127.0f;
        break;
    case 0xB0:
        if (validData) {
            controllerValues[event.data1] = event.data2;
            applyController(event.data1, event.data2);
        }
        break;
    case 0xC0:
        program = event.data1;
        break;
    case 0xE0: {
        const int value = event.data2 * 128 + event.data1;
        const float position = value == kBendCentre ? 0.0f : static_cast<float>(value) * (1.0f / 8192.0f) - 1.0f;
        bendTarget = semitonesToRatio(static_cast<float>(bendSemitones) * position);
        break;
    }
    default:
        break;
    }
}

void MInstrument::applyController(int controller, int value)
{
    switch (controller) {
    case 1:
        if (codeIs(instrumentSettings.lfoSource, LfoSource::modWheel))
            instrumentSettings.lfoDepth = static_cast<float>(value) / 127.0f;
        break;
    case 6:
        if (value > 0)
            bendSemitones = value;
        break;
    case 7:
        instrumentSettings.volume = static_cast<float>(127 - value) / 127.0f * -60.0f;
        applySettingsInRender();
        break;
    case 8:
    case 10:
        instrumentSettings.pan = static_cast<float>(value - 64) / 64.0f;
        applySettingsInRender();
        break;
    case 11:
        // Expression acts until the next settings application replaces it.
        masterGainTarget = dbToGain(static_cast<float>(127 - value) / 127.0f * -30.0f);
        break;
    case controllerNumber(MidiController::sustainPedal):
        if (value >= kSustainPedalThreshold) {
            pedalDown = true;
        } else {
            pedalDown = false;
            releaseAllVoices(true, false);
        }
        break;
    case 72:
    case 73:
    case 75:
    case 76: {
        const double scale = controller == 76 ? value / 127.0 * 2.0 : value / kScaleControllerDivisor;
        for (auto& group : groups) {
            float& field = controller == 72 ? group->settings.releaseScale
                         : controller == 73 ? group->settings.attackScale
                         : controller == 75 ? group->settings.decayScale
                                            : group->settings.sustainScale;
            field = static_cast<float>(scale);
            group->updateZones();
        }
        applySettingsInRender();
        break;
    }
    case 74:
        instrumentSettings.filterCutoff = value == 0 ? 0.0f
            : static_cast<float>(std::exp(std::log(value / 127.0) / kCutoffCurveExponent));
        applySettingsInRender();
        break;
    case 91:
        instrumentSettings.reverbSend = static_cast<float>(value / 127.0);
        applySettingsInRender();
        break;
    case controllerNumber(MidiController::allSoundOff):
    case controllerNumber(MidiController::allNotesOff):
        releaseAllVoices(false, true);
        break;
    case controllerNumber(MidiController::resetAllControllers):
        resetControllers();
        break;
    default:
        break;
    }
}

namespace {

// The engine's active list as the group-switching rules change it.
class ActiveListSwitch final : public MGroupTriggers::Switch {
public:
    explicit ActiveListSwitch(MInstrument& owner) : engine(owner) {}
    void activate(MGroup& group) override { engine.activateGroup(&group); }
    void deactivate(MGroup& group) override { engine.deactivateGroup(&group); }
    void deactivateAll() override { engine.clearActiveGroups(); }

private:
    MInstrument& engine;
};

} // namespace

void MInstrument::updateGroupTriggers(const MMidiEvent& event)
{
    ActiveListSwitch groupSwitch(*this);
    MGroupTriggers::onEvent(event, groups, {controllerValues, program}, groupSwitch);
}

void MInstrument::updateGroupTrigger(MGroup& group)
{
    ActiveListSwitch groupSwitch(*this);
    MGroupTriggers::updateGroup(group, {controllerValues, program}, groupSwitch);
}

void MInstrument::resetControllers()
{
    // A flag, not queued events: loads with no block between them (a host
    // whose audio has not started) would otherwise fill the queue.
    controllerResetRequested.store(true, std::memory_order_release);
}

void MInstrument::dispatchControllerReset()
{
    // Controllers that carry settings (bend range, volume, balance, pan,
    // expression, envelope scales, cutoff, reverb send) and the reset itself
    // keep their values. The others get a zero each, in rising order, through
    // the whole dispatch: the group rules see every one, 64 lets the pedal go
    // and 120 and 123 fast-release every voice.
    static constexpr int kKept[] = {6, 7, 8, 10, 11, 40, 43, 72, 73, 74, 75, 76, 89, 91, 121};
    MMidiEvent event{};
    event.status = 0xB0;
    for (int controller = 0; controller < 128; ++controller) {
        if (std::find(std::begin(kKept), std::end(kKept), controller) != std::end(kKept))
            continue;
        event.data1 = static_cast<std::uint8_t>(controller);
        dispatchEvent(event);
    }
}

std::uint8_t MInstrument::releaseTriggerVelocity(const MGroup& group, std::uint8_t note) const
{
    const int onVelocity = keyVelocities[note] == 0 ? 127 : keyVelocities[note];
    const float decay = group.settings.releaseTriggerDecay;
    if (!(decay > 0.0f))
        return static_cast<std::uint8_t>(onVelocity);
    const double held = platform::millisecondClock() - keyOnTimes[note];
    if (!(decay > held))
        return 0;
    const double velocity = (1.0 - held / decay) * onVelocity;
    // A clock that stepped back makes "held" negative: keep to MIDI's range.
    if (!(velocity > 0.0))
        return 0;
    if (velocity >= 127.0)
        return 127;
    return static_cast<std::uint8_t>(velocity);
}
