/*
 * Holds the combo-box rows, each pairing a control ID with the settings field it sets and a cap on
 * the value, and finds a row by its ID.
 */
#include "engine/control/PanelControls.h"

#include <cstddef>
#include <cstdint>

namespace control {

namespace {

// The group's output combo lists the sixteen stereo outputs.
constexpr std::int32_t kLastOutputPair = 15;
// Rows with this limit accept any item index; only the group output combo is capped, at 15.
constexpr std::int32_t kNoLimit = INT32_MAX;

// Both macros build a Field from a member's byte offset, with instrument or group scope.
#define KOVWIN_CODE(name) instrumentInteger(offsetof(MInstrumentSettings, name))
#define KOVWIN_GROUP_CODE(name) groupInteger(offsetof(MGroupSettings, name))

const ComboRow kComboRows[] = {
    { 1, KOVWIN_CODE(interpolation), kNoLimit },
    { 2, KOVWIN_CODE(velocityCurve), kNoLimit },
    { 3, KOVWIN_CODE(voiceMode), kNoLimit },
    { 4, KOVWIN_CODE(lfoWaveform), kNoLimit },
    { 5, KOVWIN_CODE(lfoTarget), kNoLimit },
    { 6, KOVWIN_CODE(lfoSource), kNoLimit },
    { 7, KOVWIN_CODE(filterType), kNoLimit },
    { 100, KOVWIN_GROUP_CODE(triggerType), kNoLimit },
    { 101, KOVWIN_GROUP_CODE(playMode), kNoLimit },
    { 102, KOVWIN_GROUP_CODE(output), kLastOutputPair },
    { 200, KOVWIN_CODE(delaySyncLeft), kNoLimit },
    { 201, KOVWIN_CODE(delaySyncRight), kNoLimit },
};

#undef KOVWIN_CODE
#undef KOVWIN_GROUP_CODE

} // namespace

// Linear scan that returns the first row with the ID, or null.
const ComboRow* findComboRow(int id)
{
    for (const auto& row : kComboRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace control
