#pragma once

#include "engine/control/ControlField.h"

// The panel controls that write or play into the model beside the
// parameter table's rows (ParameterTable.h: the knobs, faders and switches
// that show a settings field): the pitch-bend and controller knobs, and the
// fields the combo boxes show. The other control IDs (commands, menus,
// links, meters) are the editor's own. Plain data; any thread.
namespace control {

// Knobs beside the parameter table's rows.
enum KnobId : int {
    bendKnob = 9, // the pitch bend; 0.5 is the centre
    firstControllerKnob = 200, // sends MIDI controller ID - 200
    lastControllerKnob = 399,
};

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

} // namespace control
