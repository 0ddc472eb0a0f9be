#pragma once

#include "engine/control/ControlField.h"

#include <cstdint>

// The one table of the user's parameters: for each, the host parameter's ID
// number, name, label, section, range, skew and default, the settings field
// it drives, and the scale and double-click value of the panel control with
// the same ID where the panel has one. The host parameters and the panel's
// knob, fader and switch rows are all built from it; a knob turns with the
// host parameter's skew. Plain data; any thread.
namespace control {

// Where a host parameter sits in the host's tree; panelOnly rows have none.
enum class Section : std::uint8_t { instrument, distortion, delay, chorus, reverb, group, panelOnly };

enum class HostKind : std::uint8_t { none, real, toggle };

// How a panel control's 0..1 value maps onto its field.
enum class PanelScale : std::uint8_t {
    none,         // no panel control
    toggle,       // a switch button: on (v >= 0.5) 1, off 0
    unit,         // v
    absolute,     // |v|
    bipolar,      // (v - 0.5) * 2
    doubled,      // 2v
    decibels,     // -30 dB .. +6 dB (normalisedToDb)
    milliseconds, // |v * 1000|
    thousandths,  // v * 1000
    lfoRate,      // |v + 0.001| * 20 Hz
    semitones,    // (v - 0.5) * 24
    floorDb,      // trunc((v - 1) * 60)
    ceilingDb,    // trunc((v - 1) * 30)
    velocity,     // trunc(v * 127)
};

struct ParameterRow {
    int id; // the host's ID number and the panel's control ID; group rows: the field code
    Section section;
    HostKind host;
    const char* name; // group rows: the suffix after "Group k "
    const char* label;
    float min, max, defaultValue;
    // The host range's skew (JUCE's: plain = min + (max - min) * p^(1 / skew)),
    // which the row's panel knob turns with as well.
    float skew;
    // The field's units per host unit (the glide field holds milliseconds,
    // its parameter seconds).
    float fieldPerValue;
    Field field;
    PanelScale panel;
    double panelDefault; // kNoPanelDefault: a double-click does nothing
};

constexpr double kNoPanelDefault = -1.0;
// Host parameters for the first ten groups of an instrument.
constexpr int kParameterizedGroups = 10;

struct SectionNames {
    const char* id;
    const char* name;
};
// The host tree's groups: instrument, effects (with the four effect
// sections as subgroups) and groups.
SectionNames sectionNames(Section section);
constexpr SectionNames kEffectsSection { "fxs", "Effect Parameters" };
constexpr const char* kTreeSeparator = "-";

// Every row in host order: instrument, the effects section by section, the
// group rows (repeated for each parameterized group), then the panel's own.
const ParameterRow* parameterRows();
int parameterRowCount();

// The row of a panel knob or fader with this control ID, or null.
const ParameterRow* findKnobRow(int id);
// The row of a panel switch button with this control ID, or null.
const ParameterRow* findSwitchRow(int id);

// One host parameter: its row and, for a group row, the index of the group
// it drives (0 for "Group 1"); -1 for the others.
struct HostParameter {
    const ParameterRow* row;
    int group;
};
// The host parameters in the host's order, which is also their index in the
// processor: the instrument and effect rows, then the group rows once for
// each of the groups 1 to kParameterizedGroups. An index outside
// [0, hostParameterCount()) gives no row.
int hostParameterCount();
HostParameter hostParameter(int index);
// The index of the host parameter that drives a field (of the group at
// groupIndex, counted from 0, for a group field); -1 when none does (a
// panel-only field, a group past the parameterized ones).
int hostParameterIndex(const Field& field, int groupIndex);

// The volume knobs' decibel scale: 0..1 to dB and back.
float normalisedToDb(float x, float minDb, float maxDb);
float dbToNormalised(float dB, float minDb, float maxDb);
constexpr float kPanelMinDb = -30.0f;
constexpr float kPanelMaxDb = 6.0f;

// A panel value into the row's field (raw bits), and back.
std::uint32_t panelToField(const ParameterRow& row, double v);
double fieldToPanel(const ParameterRow& row, std::uint32_t bits);

// A host parameter's plain value into the row's field (raw bits), and back.
std::uint32_t hostToField(const ParameterRow& row, float plain);
float fieldToHost(const ParameterRow& row, std::uint32_t bits);

} // namespace control
