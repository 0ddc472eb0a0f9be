/*
 * Maps panel control IDs to user model fields through the parameter table's knob, switch and combo
 * rows. Reads take a UserModel::View copy. Writes go through UserModel::write, setGroupActive or
 * setPitchBend. Instrument-scope fields are written once with group -1, and group-scope fields are
 * written once for each selected group, whose indexes come from a decimal bitmask text. A group's
 * active switch is special: it reads the engine's live active set and writes through the group's
 * activation. The bend knob has no row and goes straight to the model's pitch bend.
 */
#include "plugin/editor/ControlModel.h"

#include "engine/control/PanelControls.h"
#include "engine/control/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace control {

namespace {

// Writes bits into field: the instrument's, or that of each of groups.
// True when any write changed the model.
bool writeField(UserModel& userModel, const juce::Array<int>& groups, const Field& field, std::uint32_t bits)
{
    // Instrument scope ignores the group list and writes once with group -1.
    if (field.scope == Scope::instrument)
        return userModel.write(field, -1, bits);
    bool wrote = false;
    for (const int group : groups)
        wrote = userModel.write(field, group, bits) || wrote;
    return wrote;
}

// A group's active switch shows and sets the engine's activation, not the
// flag alone.
bool isActiveFlag(const Field& field)
{
    // Recognised by its word index, compared with the word that holds MGroupSettings::active.
    return field.scope == Scope::group
        && field.word == groupInteger(offsetof(MGroupSettings, active)).word;
}

bool hasGroup(const UserModel::View& model, int index)
{
    return index >= 0 && index < static_cast<int>(model.groups.size());
}

// What the panel shows as a group's active switch: the engine's live set
// (key switches and MIDI rules change it while playing), or the model's
// flag for a group the live set does not cover.
bool isShownActive(const UserModel::View& model, int index)
{
    const auto i = static_cast<std::size_t>(index);
    // liveActive may be shorter than groups; indexes beyond its end fall back to the model's flag.
    // Callers pass only valid group indexes.
    if (i < model.liveActive.size())
        return model.liveActive[i] != 0;
    return model.groups[i].active != 0;
}

std::uint32_t fieldBits(const UserModel::View& model, int group, const Field& field)
{
    if (field.scope == Scope::instrument)
        return wordOf(model.settings, field.word);
    // The caller must ensure the group exists; the getters check hasGroup before calling.
    return wordOf(model.groups[static_cast<std::size_t>(group)], field.word);
}

} // namespace

juce::String latin1Text(const std::string& bytes)
{
    juce::String text;
    // Each byte becomes one code point from 0 to 255, with no UTF-8 decoding.
    for (const unsigned char c : bytes)
        text += static_cast<juce::juce_wchar>(c);
    return text;
}

std::string groupName(const UserModel::View& model, int index)
{
    // Returns empty when the model has no names or the index is out of range.
    if (model.names == nullptr || index < 0 || index >= static_cast<int>(model.names->groups.size()))
        return {};
    return model.names->groups[static_cast<std::size_t>(index)];
}

int idOf(const juce::var& id)
{
    return id.isInt() ? static_cast<int>(id) : -1;
}

juce::Array<int> parseGroupSelection(const UserModel::View& model, const juce::String& text)
{
    // The number is kept modulo 2^(32 * limbs), enough limbs for every group:
    // the low bits of a product or sum depend only on the low bits.
    const int groupCount = static_cast<int>(model.groups.size());
    // There are groupCount / 32 + 1 limbs of 32 bits each: for example, 40 groups get 2 limbs, or
    // 64 bits.
    std::vector<std::uint32_t> limbs(static_cast<std::size_t>(groupCount / 32 + 1), 0);
    for (const auto c : text) {
        // Non-digits are skipped, so "1 2" reads as 12.
        if (c < '0' || c > '9')
            continue;
        std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
        for (auto& limb : limbs) {
            // Multiplies the number by ten and adds the digit, carrying through the limbs from the
            // lowest. Any carry out of the top limb is dropped. For example, the text "5" leaves
            // limb 0 at 101 in binary, which selects groups 0 and 2.
            const std::uint64_t value = static_cast<std::uint64_t>(limb) * 10u + carry;
            limb = static_cast<std::uint32_t>(value);
            carry = value >> 32;
        }
    }
    juce::Array<int> selection;
    for (int i = 0; i < groupCount; ++i)
        if ((limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u)
            selection.add(i);
    // An empty selection falls back to the current group when that group exists, and stays empty
    // otherwise.
    if (selection.isEmpty() && hasGroup(model, model.currentGroup))
        selection.add(model.currentGroup);
    return selection;
}

int firstSelectedGroup(const UserModel::View& model, const juce::String& text)
{
    const auto selection = parseGroupSelection(model, text);
    return selection.isEmpty() ? -1 : selection.getFirst();
}

bool controllerOf(const juce::var& idValue, double v, int& controller, int& value)
{
    const int number = controllerOfKnob(idOf(idValue));
    if (number < 0)
        return false;
    controller = number;
    // The value is not clamped, so v outside 0..1 gives a value outside 0..127.
    value = static_cast<int>(std::lround(v * 127.0));
    return true;
}

bool setControlValue(UserModel& userModel, const juce::Array<int>& groups, const juce::var& idValue, double v)
{
    const int id = idOf(idValue);
    if (id == bendKnob) {
        // Panel values 0..1 map to a bend of -1..1: for example, 0.75 gives 0.5. The function
        // returns false because no field was written.
        userModel.setPitchBend(static_cast<float>((v - 0.5) * 2.0));
        return false;
    }
    const auto* row = findKnobRow(id);
    if (row == nullptr)
        return false;
    const std::uint32_t bits = panelToField(*row, v);
    return writeField(userModel, groups, row->field, bits);
}

double getControlValue(const UserModel::View& model, int firstGroup, const juce::var& idValue)
{
    const int id = idOf(idValue);
    if (id == bendKnob)
        return model.pitchBend * 0.5 + 0.5;
    const auto* row = findKnobRow(id);
    if (row == nullptr)
        return 0.0;
    // A group row with no valid group reads 0 instead of indexing past the list.
    if (row->field.scope == Scope::group && !hasGroup(model, firstGroup))
        return 0.0;
    return fieldToPanel(*row, fieldBits(model, firstGroup, row->field));
}

double getDefaultControlValue(const juce::var& idValue)
{
    const int id = idOf(idValue);
    if (id == bendKnob)
        return 0.5;
    const auto* row = findKnobRow(id);
    return row == nullptr ? kNoPanelDefault : row->panelDefault;
}

double knobSkew(const juce::var& id)
{
    const auto* row = findKnobRow(idOf(id));
    return row == nullptr ? 1.0 : static_cast<double>(row->skew);
}

bool setComboIndex(UserModel& userModel, const juce::Array<int>& groups, const juce::var& idValue, int index)
{
    const auto* row = findComboRow(idOf(idValue));
    if (row == nullptr)
        return false;
    // The index is capped at the row's limit: for example, item 9 with a limit of 3 writes 3.
    const std::uint32_t bits = bitsOf(static_cast<std::int32_t>(std::min(index, row->limit)));
    return writeField(userModel, groups, row->field, bits);
}

bool getComboIndex(const UserModel::View& model, int firstGroup, const juce::var& idValue, int& index)
{
    const auto* row = findComboRow(idOf(idValue));
    if (row == nullptr)
        return false;
    if (row->field.scope == Scope::group && !hasGroup(model, firstGroup))
        return false;
    index = integerOf(fieldBits(model, firstGroup, row->field));
    return true;
}

bool getToggleState(const UserModel::View& model, int firstGroup, const juce::var& idValue, bool& state)
{
    const auto* row = findSwitchRow(idOf(idValue));
    if (row == nullptr)
        return false;
    if (row->field.scope == Scope::instrument) {
        // An instrument switch is on when its panel value is non-zero.
        state = fieldToPanel(*row, fieldBits(model, -1, row->field)) != 0.0;
        return true;
    }
    if (!hasGroup(model, firstGroup))
        return false;
    // The active switch shows the live active state; every other group switch reads its own field.
    state = isActiveFlag(row->field) ? isShownActive(model, firstGroup)
                                     : fieldToPanel(*row, fieldBits(model, firstGroup, row->field)) != 0.0;
    return true;
}

bool setSwitch(UserModel& userModel, const juce::Array<int>& groups, const juce::var& idValue, bool on)
{
    const auto* row = findSwitchRow(idOf(idValue));
    if (row == nullptr)
        return false;
    // On converts as panel value 1 and off as panel value 0, through the row's conversion.
    const std::uint32_t bits = panelToField(*row, on ? 1.0 : 0.0);
    if (row->field.scope == Scope::instrument)
        return userModel.write(row->field, -1, bits);
    bool wrote = false;
    for (const int group : groups)
        wrote = (isActiveFlag(row->field) ? userModel.setGroupActive(group, on) : userModel.write(row->field, group, bits))
            || wrote;
    return wrote;
}

bool isGroupSwitch(const juce::var& id)
{
    const auto* row = findSwitchRow(idOf(id));
    return row != nullptr && row->field.scope == Scope::group;
}

bool fieldOf(Widget widget, const juce::var& idValue, Field& field)
{
    const int id = idOf(idValue);
    const Field* found = nullptr;
    switch (widget) {
    case Widget::knob:
        // Looks up a row of the kind the widget uses; the output field is copied only when a row
        // is found.
        if (const auto* row = findKnobRow(id))
            found = &row->field;
        break;
    case Widget::toggle:
        if (const auto* row = findSwitchRow(id))
            found = &row->field;
        break;
    case Widget::combo:
        if (const auto* row = findComboRow(id))
            found = &row->field;
        break;
    }
    if (found != nullptr)
        field = *found;
    return found != nullptr;
}

bool getLabelText(const UserModel::View& model, const juce::var& idValue, juce::String& text)
{
    switch (idOf(idValue)) {
    case instrumentNameLabel:
        if (model.names == nullptr)
            return false;
        text = latin1Text(model.names->instrument);
        return true;
    case currentGroupLabel:
        if (!hasGroup(model, model.currentGroup))
            return false;
        text = latin1Text(groupName(model, model.currentGroup));
        return true;
    case activeGroupsLabel: {
        // Names of the shown-active groups are joined, each followed by a space. The function
        // returns true even with no active group, so the label is cleared.
        text.clear();
        for (int i = 0; i < static_cast<int>(model.groups.size()); ++i)
            if (isShownActive(model, i))
                text << juce::String::fromUTF8(groupName(model, i).c_str()) << " ";
        return true;
    }
    default:
        // Any other label keeps its text.
        return false;
    }
}

} // namespace control
