/*
 * Holds the static table of parameter rows and answers every query over it with a linear scan: the
 * host parameter list, lookups of panel knobs and switches by control ID, and the conversions of
 * values into a row's field bits and back. The host parameters are the instrument and effect rows
 * in table order, followed by the group rows repeated once for each of kParameterizedGroups
 * groups. hostParameter and hostParameterIndex both derive that layout from the table on every
 * call, so they stay inverse to each other when rows are added or reordered. Panel 0..1 values and
 * host plain values each have their own pair of conversions, chosen by the row's panel scale and
 * host kind.
 */
#include "engine/control/ParameterTable.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace control {

namespace {

using S = MInstrumentSettings;
using G = MGroupSettings;

// Used as the row's skew, so half a turn (p = 0.5) gives 0.5^5 = 1/32 of the range; glide's 0..1 s
// then reads 31.25 ms.
constexpr float kFifthPowerSkew = 0.2f; // plain = min + (max - min) * p^5
// Glide's fieldPerValue: a host value of 0.25 s is written to the field as 250.
constexpr float kMillisecondsPerSecond = 1000.0f;
// The panel position of 0 dB on the -30..+6 dB knob: normalisedToDb(1 - 6/36 ≈ 0.833) = -6 + 6 =
// 0, so a double-click gives the same 0 dB as the host default.
constexpr double kZeroDbPosition = 1.0 - 6.0 / 36.0;

// Each macro turns a member's byte offset into a Field of that scope and type; they are undefined
// after the table.
#define KOVWIN_REAL(field) instrumentReal(offsetof(S, field))
#define KOVWIN_INTEGER(field) instrumentInteger(offsetof(S, field))
#define KOVWIN_GROUP_REAL(field) groupReal(offsetof(G, field))
#define KOVWIN_GROUP_INTEGER(field) groupInteger(offsetof(G, field))

// clang-format off
const ParameterRow kRows[] = {
    { 2, Section::instrument, HostKind::real, "Gain", "dB", -60.0f, 6.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(volume), PanelScale::decibels, kZeroDbPosition },
    { 3, Section::instrument, HostKind::real, "Pan", "", -1.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(pan), PanelScale::bipolar, 0.5 },
    { 1, Section::instrument, HostKind::real, "Glide Time", "s", 0.0f, 1.0f, 0.0f, kFifthPowerSkew, kMillisecondsPerSecond, KOVWIN_REAL(glideTime), PanelScale::milliseconds, 0.5 },
    { 10, Section::instrument, HostKind::real, "Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f, kFifthPowerSkew, 1.0f, KOVWIN_REAL(filterCutoff), PanelScale::unit, 1.0 },
    { 4, Section::instrument, HostKind::real, "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, 1.0f, 1.0f, KOVWIN_REAL(lfoRate), PanelScale::lfoRate, 0.0 },
    { 5, Section::instrument, HostKind::real, "LFO Depth", "", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, KOVWIN_REAL(lfoDepth), PanelScale::absolute, 0.0 },

    { 200, Section::distortion, HostKind::toggle, "Distortion Enable", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(ampEnabled), PanelScale::toggle, kNoPanelDefault },
    { 400, Section::distortion, HostKind::real, "Distortion Drive", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(ampDrive), PanelScale::unit, 0.5 },
    { 401, Section::distortion, HostKind::real, "Distortion Gain", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(ampGain), PanelScale::unit, 0.5 },
    { 402, Section::distortion, HostKind::real, "Distortion Mix", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(ampMix), PanelScale::unit, 0.5 },
    { 201, Section::delay, HostKind::toggle, "Delay Enable", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(delayEnabled), PanelScale::toggle, kNoPanelDefault },
    { 405, Section::delay, HostKind::real, "Delay Time", "s", 0.0f, 8.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(delayTime), PanelScale::unit, 0.25 },
    { 406, Section::delay, HostKind::real, "Delay Feedback", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(delayFeedback), PanelScale::unit, 0.3 },
    { 407, Section::delay, HostKind::real, "Delay Mix", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(delayMix), PanelScale::unit, 0.5 },
    { 202, Section::chorus, HostKind::toggle, "Chorus Enable", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(chorusEnabled), PanelScale::toggle, kNoPanelDefault },
    { 409, Section::chorus, HostKind::real, "Chorus Mod", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(chorusDepth), PanelScale::unit, 0.5 },
    { 408, Section::chorus, HostKind::real, "Chorus Frequency", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(chorusRate), PanelScale::unit, 0.5 },
    { 410, Section::chorus, HostKind::real, "Chorus Mix", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(chorusMix), PanelScale::unit, 0.5 },
    { 203, Section::reverb, HostKind::toggle, "Reverb Enable", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(reverbEnabled), PanelScale::toggle, kNoPanelDefault },
    { 411, Section::reverb, HostKind::real, "Reverb Size", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(reverbSize), PanelScale::unit, 0.5 },
    { 412, Section::reverb, HostKind::real, "Reverb Damping", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(reverbDamping), PanelScale::unit, 0.5 },
    { 413, Section::reverb, HostKind::real, "Reverb Width", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(reverbWidth), PanelScale::unit, 0.5 },
    { 414, Section::reverb, HostKind::real, "Reverb Mix", "", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(reverbMix), PanelScale::unit, 0.5 },

    { 100, Section::group, HostKind::real, "Gain", "dB", -60.0f, 6.0f, 0.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(volume), PanelScale::decibels, kZeroDbPosition },
    { 106, Section::group, HostKind::real, "Pan", "", -1.0f, 1.0f, 0.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(pan), PanelScale::bipolar, 0.5 },
    { 107, Section::group, HostKind::real, "Tune", "semitone", -12.0f, 12.0f, 0.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(tune), PanelScale::semitones, 0.5 },
    { 101, Section::group, HostKind::real, "Attack", "", 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(attackScale), PanelScale::doubled, 0.5 },
    { 102, Section::group, HostKind::real, "Decay", "", 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(decayScale), PanelScale::doubled, 0.5 },
    { 103, Section::group, HostKind::real, "Sustain", "", 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(sustainScale), PanelScale::doubled, 0.5 },
    { 104, Section::group, HostKind::real, "Release", "", 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(releaseScale), PanelScale::doubled, 0.5 },

    { 6, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_REAL(reverbSend), PanelScale::absolute, 0.0 },
    { 7, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(velocityFloorDb), PanelScale::floorDb, 0.0 },
    { 8, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(velocityCeilingDb), PanelScale::ceilingDb, 1.0 },
    { 11, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(fixedVelocity), PanelScale::velocity, kNoPanelDefault },
    { 105, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_GROUP_REAL(releaseTriggerDecay), PanelScale::thousandths, 0.0 },
    { 204, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_INTEGER(cabinetEnabled), PanelScale::toggle, kNoPanelDefault },
    { 100, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_GROUP_INTEGER(releaseTrigger), PanelScale::toggle, kNoPanelDefault },
    { 101, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_GROUP_INTEGER(muted), PanelScale::toggle, kNoPanelDefault },
    // Shows the engine's live active groups, and switches through the
    // engine's activation rather than the flag alone.
    { 102, Section::panelOnly, HostKind::none, "", "", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, KOVWIN_GROUP_INTEGER(active), PanelScale::toggle, kNoPanelDefault },
};
// clang-format on

#undef KOVWIN_REAL
#undef KOVWIN_INTEGER
#undef KOVWIN_GROUP_REAL
#undef KOVWIN_GROUP_INTEGER

// Fields are equal only when scope, word and type all match, so an instrument field never equals a
// group field at the same word.
bool sameField(const Field& a, const Field& b)
{
    return a.scope == b.scope && a.word == b.word && a.type == b.type;
}

// Rows with HostKind::none are panel-only and get no host parameter index.
bool isHostRow(const ParameterRow& row)
{
    return row.host != HostKind::none;
}

// A group-section row is one table row but becomes one host parameter for each parameterized
// group.
bool isGroupRow(const ParameterRow& row)
{
    return isHostRow(row) && row.section == Section::group;
}

// The n-th row (from 0) that passes the test.
template <typename Test>
const ParameterRow* nthRow(int n, Test&& test)
{
    // n counts down only on rows that pass, so n = 0 returns the first match; null when fewer than
    // n + 1 rows pass.
    for (const auto& row : kRows)
        if (test(row) && n-- == 0)
            return &row;
    return nullptr;
}

// Recounted on every call rather than cached, so the counts follow the table; each call scans
// every row.
template <typename Test>
int countRows(Test&& test)
{
    int count = 0;
    for (const auto& row : kRows)
        count += test(row) ? 1 : 0;
    return count;
}

// The instrument and effect host rows, each of which gets exactly one host parameter.
bool isSingleRow(const ParameterRow& row)
{
    return isHostRow(row) && !isGroupRow(row);
}

} // namespace

// panelOnly rows get an empty id and name, since they have no place in the host tree.
SectionNames sectionNames(Section section)
{
    switch (section) {
    case Section::instrument: return { "instrument", "Instrument Parameters" };
    case Section::distortion: return { "dist", "Distortion Parameters" };
    case Section::delay: return { "delay", "Delay Parameters" };
    case Section::chorus: return { "chorus", "Chorus Parameters" };
    case Section::reverb: return { "reverb", "Reverb Parameters" };
    case Section::group: return { "groups", "Group Parameters" };
    case Section::panelOnly: break;
    }
    return { "", "" };
}

// The array has static storage, so the pointer stays valid for the program's life;
// parameterRowCount gives its length.
const ParameterRow* parameterRows()
{
    return kRows;
}

int parameterRowCount()
{
    return static_cast<int>(std::size(kRows));
}

int hostParameterCount()
{
    // With the current table: 23 single rows plus 10 groups × 7 group rows = 93 parameters.
    return countRows(isSingleRow) + kParameterizedGroups * countRows(isGroupRow);
}

HostParameter hostParameter(int index)
{
    // An index outside the range gives a null row instead of reading past the table.
    if (index < 0 || index >= hostParameterCount())
        return { nullptr, -1 };
    const int singles = countRows(isSingleRow);
    if (index < singles)
        return { nthRow(index, isSingleRow), -1 };
    const int perGroup = countRows(isGroupRow);
    const int inGroups = index - singles;
    // perGroup cannot be zero here, because with no group rows the count equals singles and every
    // valid index has already returned above. Example: index 40 gives inGroups 17, which is row 17
    // % 7 = 3 (Attack) of group 17 / 7 = 2, shown as Group 3.
    return { nthRow(inGroups % perGroup, isGroupRow), inGroups / perGroup };
}

// In the order of hostParameter: the single rows, then each group's rows.
int hostParameterIndex(const Field& field, int groupIndex)
{
    int index = 0;
    for (const auto& row : kRows)
        if (isSingleRow(row)) {
            if (sameField(row.field, field))
                return index;
            ++index;
        }
    // A single row matches and returns above whatever groupIndex is; only a field not among the
    // single rows needs a valid group.
    if (groupIndex < 0 || groupIndex >= kParameterizedGroups)
        return -1;
    int position = 0;
    for (const auto& row : kRows)
        if (isGroupRow(row)) {
            // Mirrors hostParameter's layout: the Tune field (position 2) of group index 2 gives
            // 23 + 2 × 7 + 2 = 39.
            if (sameField(row.field, field))
                return index + groupIndex * countRows(isGroupRow) + position;
            ++position;
        }
    // Reached for panel-only fields, which have no host row.
    return -1;
}

// Group host rows and panel-only switches share IDs 100 to 102. Skipping toggle scales lets ID 100
// find the group Gain knob here, while findSwitchRow finds the release-trigger switch. The first
// match in table order wins.
const ParameterRow* findKnobRow(int id)
{
    for (const auto& row : kRows)
        if (row.id == id && row.panel != PanelScale::none && row.panel != PanelScale::toggle)
            return &row;
    return nullptr;
}

// Only toggle-scaled rows count as switches, such as the enable rows with IDs 200 to 204.
const ParameterRow* findSwitchRow(int id)
{
    for (const auto& row : kRows)
        if (row.id == id && row.panel == PanelScale::toggle)
            return &row;
    return nullptr;
}

// Maps 1 to maxDb when that is positive (else to 0 dB), and each unit below 1 to the full span:
// with -30..6, x = 0 gives -36 + 6 = -30 dB.
float normalisedToDb(float x, float minDb, float maxDb)
{
    return (x - 1.0f) * std::abs(maxDb - minDb) + (maxDb > 0.0f ? maxDb : 0.0f);
}

// Inverse of normalisedToDb: -30 dB with -30..6 gives -36 / 36 + 1 = 0.
float dbToNormalised(float dB, float minDb, float maxDb)
{
    return (maxDb > 0.0f ? dB - maxDb : dB) / std::abs(maxDb - minDb) + 1.0f;
}

// Chooses the conversion by the row's panel scale and packs the result as float or int32 bits to
// suit the field; rows with no panel control give 0.
std::uint32_t panelToField(const ParameterRow& row, double v)
{
    switch (row.panel) {
    case PanelScale::none: break;
    // Any value from 0.5 upward stores 1.
    case PanelScale::toggle: return bitsOf(static_cast<std::int32_t>(v >= 0.5 ? 1 : 0));
    case PanelScale::unit: return bitsOf(static_cast<float>(v));
    case PanelScale::absolute: return bitsOf(static_cast<float>(std::abs(v)));
    // The centre, 0.5, stores 0; the ends store -1 and 1.
    case PanelScale::bipolar: return bitsOf(static_cast<float>((v - 0.5) * 2.0));
    // The envelope rows' panel default of 0.5 stores 1.0, the same as their host default.
    case PanelScale::doubled: return bitsOf(static_cast<float>(2.0 * v));
    case PanelScale::decibels: return bitsOf(normalisedToDb(static_cast<float>(v), kPanelMinDb, kPanelMaxDb));
    // Glide's field holds milliseconds: v = 0.25 stores 250.
    case PanelScale::milliseconds: return bitsOf(static_cast<float>(std::abs(v * 1000.0)));
    case PanelScale::thousandths: return bitsOf(static_cast<float>(v * 1000.0));
    // v = 0 stores 0.02 Hz and v = 1 stores 20.02 Hz.
    case PanelScale::lfoRate: return bitsOf(static_cast<float>(std::abs(v + 0.001) * 20.0));
    // v = 0.75 stores +6 semitones.
    case PanelScale::semitones: return bitsOf(static_cast<float>((v - 0.5) * 24.0));
    // The cast truncates toward zero: v = 0.5 stores -30, and v = 0.99 stores 0.
    case PanelScale::floorDb: return bitsOf(static_cast<std::int32_t>((static_cast<float>(v) - 1.0f) * 60.0f));
    case PanelScale::ceilingDb: return bitsOf(static_cast<std::int32_t>((static_cast<float>(v) - 1.0f) * 30.0f));
    // v = 0.5 gives 63.5, which is stored as 63.
    case PanelScale::velocity: return bitsOf(static_cast<std::int32_t>(v * 127.0));
    }
    return 0;
}

// The bits are read both ways up front; each case uses only the reading that matches how
// panelToField stored that scale.
double fieldToPanel(const ParameterRow& row, std::uint32_t bits)
{
    const float real = realOf(bits);
    const std::int32_t integer = integerOf(bits);
    switch (row.panel) {
    case PanelScale::none: break;
    case PanelScale::toggle: return integer != 0 ? 1.0 : 0.0;
    case PanelScale::unit:
    case PanelScale::absolute: return static_cast<double>(real);
    // Inverse of bipolar: a field of -1 shows 0, and 0 shows 0.5.
    case PanelScale::bipolar: return (real + 1.0) * 0.5;
    case PanelScale::doubled: return real * 0.5;
    case PanelScale::decibels: return static_cast<double>(dbToNormalised(real, kPanelMinDb, kPanelMaxDb));
    case PanelScale::milliseconds:
    // Both scales store a thousand times the panel value, so one division serves both.
    case PanelScale::thousandths: return real / 1000.0;
    case PanelScale::lfoRate: return real / 20.0;
    case PanelScale::semitones: return (real + 12.0) / 24.0;
    // Inverse of floorDb: a stored -30 shows 0.5.
    case PanelScale::floorDb: return integer / 60.0 + 1.0;
    case PanelScale::ceilingDb: return integer / 30.0 + 1.0;
    case PanelScale::velocity: return integer / 127.0;
    }
    return 0.0;
}

// Host toggles use the same 0.5 threshold as panel switches. Real rows scale by fieldPerValue, so
// glide's 0.25 s is stored as 250.
std::uint32_t hostToField(const ParameterRow& row, float plain)
{
    if (row.host == HostKind::toggle)
        return bitsOf(static_cast<std::int32_t>(plain >= 0.5f ? 1 : 0));
    return bitsOf(plain * row.fieldPerValue);
}

// Inverse of hostToField: 250 in glide's field reads back as 0.25 s.
float fieldToHost(const ParameterRow& row, std::uint32_t bits)
{
    if (row.host == HostKind::toggle)
        return integerOf(bits) != 0 ? 1.0f : 0.0f;
    return realOf(bits) / row.fieldPerValue;
}

} // namespace control
