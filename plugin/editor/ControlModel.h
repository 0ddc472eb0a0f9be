#pragma once

#include "engine/control/UserModel.h"

#include <juce_core/juce_core.h>

#include <string>

// What ties a panel control's ID to the user model: which field a knob,
// fader, combo box or switch shows and writes, how its value in 0..1 maps
// to the field's unit and back (the knob, fader and switch rows come from
// the parameter table, engine/control/ParameterTable.h; the combo boxes'
// are here), and the value a double-click restores. It keeps no state.
//
// Message thread only. Reads come from a copy of the user model (never the
// engine, which a load may be rebuilding); writes go into the model,
// which hands them to the engine at its next block or after a running load.
namespace control {

// The layout's "2" property as a control ID; -1 (no row) when it is not an
// integer. The IDs' meanings are engine/control's (PanelControls.h and the
// parameter table).
int idOf(const juce::var& id);

// A "9" text: the digits read as one decimal number of any width; bit i
// selects group i (bits past the group count are ignored). No selected
// group: the current group alone, or nothing without one. Group indexes in
// list order.
juce::Array<int> parseGroupSelection(const UserModel::View& model, const juce::String& text);
// -1 when the selection is empty.
int firstSelectedGroup(const UserModel::View& model, const juce::String& text);

// Knobs and faders. setControlValue returns true when it wrote a field of
// the model (controllers and the bend go to the engine's MIDI and bend).
bool setControlValue(UserModel& userModel, const juce::Array<int>& groups, const juce::var& id, double v);
// The row's value for the model; firstGroup -1 reads 0 for group rows.
double getControlValue(const UserModel::View& model, int firstGroup, const juce::var& id);
// kNoPanelDefault when a double-click restores nothing.
double getDefaultControlValue(const juce::var& id);
// The skew a knob turns with (its row's; 1 without one).
double knobSkew(const juce::var& id);
// A controller knob's MIDI: its controller, value v * 127 rounded.
bool controllerOf(const juce::var& id, double v, int& controller, int& value);

// Combo boxes: the selected item's index (item ID - 1) in the field of id.
bool setComboIndex(UserModel& userModel, const juce::Array<int>& groups, const juce::var& id, int index);
// False when id has no combo row, or a group row has no group.
bool getComboIndex(const UserModel::View& model, int firstGroup, const juce::var& id, int& index);

// Switch buttons (the parameter table's switch rows) shown by a refresh;
// false when id has no switch row, or a group row has no group. The group's
// active switch shows the engine's live active groups (model.liveActive)
// where they cover it.
bool getToggleState(const UserModel::View& model, int firstGroup, const juce::var& id, bool& state);
// A switch's field, of the instrument or of each of groups; a group's
// active switch goes through the group's activation. False when id has no
// switch row or nothing changed.
bool setSwitch(UserModel& userModel, const juce::Array<int>& groups, const juce::var& id, bool on);
// True for the switch rows of a group's flags.
bool isGroupSwitch(const juce::var& id);

// The field a panel control writes, by the control's kind and ID; false
// when it writes none (a controller knob, the bend, a command button).
enum class Widget { knob, toggle, combo }; // knob: knobs and faders
bool fieldOf(Widget widget, const juce::var& id, Field& field);

// Labels: the instrument's name, the current group's, the names of the
// engine's live active groups (as the active switch). False when the label
// keeps its text. A refresh only reads: the model it shows was settled with
// a current group wherever it has groups.
bool getLabelText(const UserModel::View& model, const juce::var& id, juce::String& text);

// Instrument and group names are shown byte by byte (ISO 8859-1).
juce::String latin1Text(const std::string& bytes);
// A group's name, empty when the model has none for it.
std::string groupName(const UserModel::View& model, int index);

} // namespace control
