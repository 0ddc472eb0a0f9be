#pragma once

#include "engine/control/ControlField.h"

// The control IDs that have a fixed meaning on a player panel, by kind of
// control (the same number means different things on a label, a button or
// a knob), and the fields the combo boxes show. The knobs, faders and
// switches that show a settings field are the parameter table's rows, under
// the same ID (ParameterTable.h). Plain data; any thread.
namespace control {

// Labels: the text a label shows.
enum LabelId : int {
    instrumentNameLabel = 1, // a click opens the instrument menu, a double-click a file
    currentGroupLabel = 2,   // a click opens the group menu
    activeGroupsLabel = 3,
};

// Buttons: the command a button runs. Switch buttons (the effects and a
// group's flags) are the parameter table's switch rows.
enum ButtonId : int {
    instrumentMenuButton = 1,
    groupMenuButton = 2,
    loadInstrumentButton = 3,
    previousInstrumentButton = 4,
    nextInstrumentButton = 5,
    previousGroupButton = 6,
    nextGroupButton = 7,
    informationButton = 8,
    panicButton = 9,
    noteButton = 10, // plays the note its layout gives
    websiteButton = 11,
};

// Knobs beside the parameter table's rows.
enum KnobId : int {
    bendKnob = 9, // the pitch bend; 0.5 is the centre
    firstControllerKnob = 200, // sends MIDI controller ID - 200
    lastControllerKnob = 399,
};

// Meters: one per output channel (16 stereo outputs), then the larger of
// the left (even) and of the right (odd) channels.
enum MeterId : int {
    firstChannelMeter = 1,
    lastChannelMeter = 32,
    leftMaximumMeter = 33,
    rightMaximumMeter = 34,
};
constexpr int kMeterCount = rightMaximumMeter;

// Combo boxes: the selected item's index (item ID - 1) is the field's value,
// of the instrument or of each selected group, at most limit.
struct ComboRow {
    int id;
    Field field;
    std::int32_t limit;
};

// The row of a combo box with this control ID, or null.
const ComboRow* findComboRow(int id);

// The controller a knob sends, or -1 for a knob that sends none.
constexpr int controllerOfKnob(int id)
{
    return id >= firstControllerKnob && id <= lastControllerKnob ? id - firstControllerKnob : -1;
}

// A meter's index, 0 to kMeterCount - 1 (the processor keeps one peak per
// index), or -1 for an ID no meter shows.
constexpr int meterIndex(int id)
{
    return id >= firstChannelMeter && id <= kMeterCount ? id - firstChannelMeter : -1;
}

} // namespace control
