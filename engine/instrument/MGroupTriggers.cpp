/*
 * Decides on each MIDI event which groups are active, by checking every group's trigger setting
 * and telling groupSwitch to activate or deactivate it. Muted groups are deactivated whatever the
 * event. Controller-range and program triggers are decided by updateGroup from the controller
 * values and program kept in memory.
 */
#include "engine/instrument/MGroupTriggers.h"

#include "engine/settings/SettingsCode.h"

namespace {

constexpr int kNoteOn = 0x90;

} // namespace

void MGroupTriggers::onEvent(const MMidiEvent& event, const std::vector<std::unique_ptr<MGroup>>& groups,
                             const Memory& memory, Switch& groupSwitch)
{
    // The first matching key-switch group of an event clears every group in the switch before it
    // is activated; later groups with the same key are only added, so they all end up active.
    bool keySwitched = false;
    for (const auto& owned : groups) {
        MGroup& group = *owned;
        const MGroupSettings& s = group.settings;
        if (s.muted) {
            groupSwitch.deactivate(group);
            continue;
        }
        switch (static_cast<TriggerType>(s.triggerType)) {
        case TriggerType::always:
            groupSwitch.activate(group);
            break;
        case TriggerType::midiChannel:
            // System messages carry no channel and leave channel-triggered groups as they were.
            if (isSystemMessage(event))
                break;
            if (midiChannel(event) == s.triggerChannel)
                groupSwitch.activate(group);
            else
                groupSwitch.deactivate(group);
            break;
        case TriggerType::keySwitch:
            // Only a note-on of the trigger key switches; every other event leaves key-switch
            // groups unchanged.
            if (midiType(event) == kNoteOn && event.data1 == s.triggerKey) {
                if (!keySwitched) {
                    keySwitched = true;
                    groupSwitch.deactivateAll();
                }
                groupSwitch.activate(group);
            }
            break;
        case TriggerType::controllerRange:
        case TriggerType::program:
            // Decided again on every event, whatever its type, from the values held in memory.
            updateGroup(group, memory, groupSwitch);
            break;
        default:
            break;
        }
    }
}

void MGroupTriggers::updateGroup(MGroup& group, const Memory& memory, Switch& groupSwitch)
{
    const MGroupSettings& s = group.settings;
    bool matches;
    // A controller number outside the data-byte range never matches and is refused before it
    // indexes controllerValues. The range is inclusive: with min 0 and max 63, a value of 63
    // matches and 64 does not.
    if (codeIs(s.triggerType, TriggerType::controllerRange))
        matches = isMidiDataByte(s.triggerController)
               && memory.controllerValues[s.triggerController] >= s.triggerMin
               && memory.controllerValues[s.triggerController] <= s.triggerMax;
    else if (codeIs(s.triggerType, TriggerType::program))
        matches = memory.program == s.triggerProgram;
    else
        return;
    if (matches)
        groupSwitch.activate(group);
    else
        groupSwitch.deactivate(group);
}
