#pragma once

#include "engine/control/MControlInbox.h"

#include <juce_core/juce_core.h>

#include <string>

// What ties a panel control's ID to the user model: which field a knob,
// fader, combo box or toggle shows and writes, how its value in 0..1 maps
// to the field's unit and back (the knob and fader rows come from the
// parameter table, engine/control/ParameterTable.h), and the value a
// double-click restores. It keeps no state.
//
// Message thread only. Reads come from a copy of the user model (never the
// engine, which a load may be rebuilding); writes go into the model's inbox,
// which hands them to the engine at its next block or after a running load.
namespace controls {

using Model = MControlInbox::View;

// Control IDs outside the tables.
constexpr int kFirstControllerId = 200; // knobs 200..399 send controller ID - 200
constexpr int kLastControllerId = 399;
constexpr int kBendId = 9;
constexpr double kNoDefault = -1.0;

// The layout's "2" property as a control ID; -1 (no row) when it is not an
// integer.
int idOf(const juce::var& id);

float normalisedToDb(float x, float minDb, float maxDb);
float dbToNormalised(float dB, float minDb, float maxDb);

// A "9" text: the digits read as one decimal number of any width; bit i
// selects group i (bits past the group count are ignored). No selected
// group: the current group alone, or nothing without one. Group indexes in
// list order.
juce::Array<int> parseGroupSelection(const Model& model, const juce::String& text);
// -1 when the selection is empty.
int firstSelectedGroup(const Model& model, const juce::String& text);

// Knobs and faders. setControlValue returns true when it wrote a field of
// the model (controllers and the bend go to the engine's MIDI and bend).
bool setControlValue(MControlInbox& inbox, const juce::Array<int>& groups, const juce::var& id, double v);
// The row's value for the model; firstGroup -1 reads 0 for group rows.
double getControlValue(const Model& model, int firstGroup, const juce::var& id);
double getDefaultControlValue(const juce::var& id);
// Knobs 1 and 10 turn with a skew towards small values.
bool isSkewedKnob(const juce::var& id);
// The controller knob's MIDI: controller ID - 200, value v * 127 rounded.
bool controllerOf(const juce::var& id, double v, int& controller, int& value);

// Combo boxes: the selected item's index (item ID - 1) in the field of id.
bool setComboIndex(MControlInbox& inbox, const juce::Array<int>& groups, const juce::var& id, int index);
// False when id has no combo row, or a group row has no group.
bool getComboIndex(const Model& model, int firstGroup, const juce::var& id, int& index);
bool isGroupComboId(const juce::var& id);

// Toggle buttons shown by a refresh; false when id has no toggle row, or a
// group row has no group. The group's active switch (102) shows the
// engine's live active groups (model.liveActive) where they cover it.
bool getToggleState(const Model& model, int firstGroup, const juce::var& id, bool& state);
bool isGroupToggleId(const juce::var& id);
// The effect switches 200..204: their field, written through the inbox.
bool setEffectSwitch(MControlInbox& inbox, const juce::var& id, bool on);

// The field a panel control writes, by the control's kind and ID; false
// when it writes none (a controller knob, the bend, a command button).
enum class Widget { knob, toggle, combo }; // knob: knobs and faders
bool fieldOf(Widget widget, const juce::var& id, control::Field& field);

// Labels: 1 the instrument's name, 2 the current group's (making the first
// group current when there is none), 3 the names of the engine's live active
// groups (as the active switch). False when the label keeps its text.
bool getLabelText(const Model& model, MControlInbox& inbox, const juce::var& id, juce::String& text);

// Instrument and group names are shown byte by byte (ISO 8859-1).
juce::String latin1Text(const std::string& bytes);
// A group's name, empty when the model has none for it.
std::string groupName(const Model& model, int index);

// Makes the group at index the only active group and the current one;
// an index outside the list does nothing.
void selectGroup(MControlInbox& inbox, int index);

} // namespace controls
