#pragma once

#include <juce_core/juce_core.h>

#include <string>

class MInstrument;
class MGroup;

// The table that ties a panel control's ID to the engine: which settings
// field a knob, fader, combo box or toggle shows and writes, how its value
// in 0..1 maps to the field's unit and back, the value a double-click
// restores, and what the engine derives after a write. It keeps no state.
//
// Message thread only. Writes are plain stores into the settings blocks
// (the engine's convention for its settings), followed by applySettings or
// MGroup::updateZones where the row asks for it.
namespace controls {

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
// group: the current group alone, or nothing without one.
juce::Array<MGroup*> parseGroupSelection(const MInstrument& engine, const juce::String& text);
MGroup* firstSelectedGroup(const MInstrument& engine, const juce::String& text);

// Knobs and faders. setControlValue returns true when it changed a settings
// field that the host parameters mirror.
bool setControlValue(MInstrument& engine, const juce::Array<MGroup*>& groups, const juce::var& id, double v);
double getControlValue(const MInstrument& engine, const MGroup* firstGroup, const juce::var& id);
double getDefaultControlValue(const juce::var& id);
// Knobs 1 and 10 turn with a skew towards small values.
bool isSkewedKnob(const juce::var& id);

// Combo boxes: the selected item's index (item ID - 1) in the field of id.
bool setComboIndex(MInstrument& engine, const juce::Array<MGroup*>& groups, const juce::var& id, int index);
// False when id has no combo row, or a group row has no group.
bool getComboIndex(const MInstrument& engine, const MGroup* firstGroup, const juce::var& id, int& index);
bool isGroupComboId(const juce::var& id);

// Toggle buttons shown by a refresh; false when id has no toggle row, or a
// group row has no group.
bool getToggleState(const MInstrument& engine, const MGroup* firstGroup, const juce::var& id, bool& state);
bool isGroupToggleId(const juce::var& id);

// Labels: 1 the instrument's name, 2 the current group's (making the first
// group current when there is none), 3 the active groups' names. False when
// the label keeps its text.
bool getLabelText(MInstrument& engine, const juce::var& id, juce::String& text);

// Instrument and group names are shown byte by byte (ISO 8859-1).
juce::String latin1Text(const std::string& bytes);

// Makes the group at index the only active group and the current one;
// an index outside the list does nothing.
void selectGroup(MInstrument& engine, int index);

} // namespace controls
