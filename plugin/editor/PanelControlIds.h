#pragma once

// The control IDs ("2") whose meaning is the editor's own, by kind of
// control (the same number means different things on a label, a button or
// a meter): commands, menus, links and meters. The knobs, faders, switches
// and combo boxes that show the user model are engine/control's. Plain
// data; any thread.
namespace panel {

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

// Meters: one per output channel (16 stereo outputs), then the larger of
// the left (even) and of the right (odd) channels.
enum MeterId : int {
    firstChannelMeter = 1,
    lastChannelMeter = 32,
    leftMaximumMeter = 33,
    rightMaximumMeter = 34,
};
constexpr int kMeterCount = rightMaximumMeter;

// A meter's index, 0 to kMeterCount - 1 (the processor keeps one peak per
// index), or -1 for an ID no meter shows.
constexpr int meterIndex(int id)
{
    return id >= firstChannelMeter && id <= kMeterCount ? id - firstChannelMeter : -1;
}

} // namespace panel
