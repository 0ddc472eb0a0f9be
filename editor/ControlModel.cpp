/*
 * Maps the panel's control ids onto the engine's instrument and group settings. Each control kind
 * has its own id tables: knob rows carry write and read functions, while effect, combo and toggle
 * rows point at a settings field. The same id can therefore mean different settings for a knob, a
 * combo and a toggle. Knob values run from 0 to 1 and each row converts them to and from the
 * setting's unit. Group rows write to every selected group and read only the first. Group
 * selections arrive as decimal text whose binary digits name group indexes.
 */
#include "editor/ControlModel.h"

#include "engine/instrument/MInstrument.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace controls {

namespace {

// Volume knobs span -30 dB to +6 dB.
constexpr float kVolumeMinDb = -30.0f;
// A knob's 0 to 1 covers these 36 dB.
constexpr float kVolumeMaxDb = 6.0f;
// The knob position of 0 dB: 1 - 6/36 ≈ 0.833, and normalisedToDb(0.833, -30, 6) = -6 + 6 = 0.
constexpr double kZeroDbPosition = 1.0 - 6.0 / 36.0;
// Highest group output index a combo may write.
constexpr int kLastOutputPair = 15;

// What a knob write needs afterwards: nothing, the engine's applySettings, or a zone update.
enum class After { nothing, applySettings, updateZones };

// write and read convert between the knob's 0 to 1 and the setting; defaultValue is the position a
// reset returns to.
struct InstrumentRow {
    int id;
    void (*write)(MInstrumentSettings&, double);
    double (*read)(const MInstrumentSettings&);
    double defaultValue;
    After after;
};

const InstrumentRow kInstrumentRows[] = {
    { 1, [](MInstrumentSettings& s, double v) { s.glideTime = static_cast<float>(std::abs(v * 1000.0)); },
      [](const MInstrumentSettings& s) { return s.glideTime / 1000.0; }, 0.5, After::nothing },
    { 2, [](MInstrumentSettings& s, double v) { s.volume = normalisedToDb(static_cast<float>(v), kVolumeMinDb, kVolumeMaxDb); },
      [](const MInstrumentSettings& s) { return static_cast<double>(dbToNormalised(s.volume, kVolumeMinDb, kVolumeMaxDb)); },
      kZeroDbPosition, After::applySettings },
    { 3, [](MInstrumentSettings& s, double v) { s.pan = static_cast<float>((v - 0.5) * 2.0); },
      [](const MInstrumentSettings& s) { return (s.pan + 1.0) * 0.5; }, 0.5, After::applySettings },
    { 4, [](MInstrumentSettings& s, double v) { s.lfoRate = static_cast<float>(std::abs(v + 0.001) * 20.0); },
      [](const MInstrumentSettings& s) { return s.lfoRate / 20.0; }, 0.0, After::applySettings },
    { 5, [](MInstrumentSettings& s, double v) { s.lfoDepth = static_cast<float>(std::abs(v)); },
      [](const MInstrumentSettings& s) { return static_cast<double>(s.lfoDepth); }, 0.0, After::nothing },
    { 6, [](MInstrumentSettings& s, double v) { s.reverbSend = static_cast<float>(std::abs(v)); },
      [](const MInstrumentSettings& s) { return static_cast<double>(s.reverbSend); }, 0.0, After::nothing },
    { 7, [](MInstrumentSettings& s, double v) { s.velocityFloorDb = static_cast<std::int32_t>((static_cast<float>(v) - 1.0f) * 60.0f); },
      [](const MInstrumentSettings& s) { return s.velocityFloorDb / 60.0 + 1.0; }, 0.0, After::applySettings },
    { 8, [](MInstrumentSettings& s, double v) { s.velocityCeilingDb = static_cast<std::int32_t>((static_cast<float>(v) - 1.0f) * 30.0f); },
      [](const MInstrumentSettings& s) { return s.velocityCeilingDb / 30.0 + 1.0; }, 1.0, After::applySettings },
    { 10, [](MInstrumentSettings& s, double v) { s.filterCutoff = static_cast<float>(v); },
      [](const MInstrumentSettings& s) { return static_cast<double>(s.filterCutoff); }, 1.0, After::applySettings },
    { 11, [](MInstrumentSettings& s, double v) { s.fixedVelocity = static_cast<std::int32_t>(v * 127.0); },
      [](const MInstrumentSettings& s) { return s.fixedVelocity / 127.0; }, kNoDefault, After::nothing },
};

// updatesZones says whether each written group must rebuild its zones.
struct GroupRow {
    int id;
    void (*write)(MGroupSettings&, double);
    double (*read)(const MGroupSettings&);
    double defaultValue;
    bool updatesZones;
};

// Scales 101 to 104 map 0.5 to 1.0 and 1 to 2.0; tune spans -12 to +12, so 0.75 writes 6.
const GroupRow kGroupRows[] = {
    { 100, [](MGroupSettings& s, double v) { s.volume = normalisedToDb(static_cast<float>(v), kVolumeMinDb, kVolumeMaxDb); },
      [](const MGroupSettings& s) { return static_cast<double>(dbToNormalised(s.volume, kVolumeMinDb, kVolumeMaxDb)); },
      kZeroDbPosition, true },
    { 101, [](MGroupSettings& s, double v) { s.attackScale = static_cast<float>(2.0 * v); },
      [](const MGroupSettings& s) { return s.attackScale * 0.5; }, 0.5, true },
    { 102, [](MGroupSettings& s, double v) { s.decayScale = static_cast<float>(2.0 * v); },
      [](const MGroupSettings& s) { return s.decayScale * 0.5; }, 0.5, true },
    { 103, [](MGroupSettings& s, double v) { s.sustainScale = static_cast<float>(2.0 * v); },
      [](const MGroupSettings& s) { return s.sustainScale * 0.5; }, 0.5, true },
    { 104, [](MGroupSettings& s, double v) { s.releaseScale = static_cast<float>(2.0 * v); },
      [](const MGroupSettings& s) { return s.releaseScale * 0.5; }, 0.5, true },
    { 105, [](MGroupSettings& s, double v) { s.releaseTriggerDecay = static_cast<float>(v * 1000.0); },
      [](const MGroupSettings& s) { return s.releaseTriggerDecay / 1000.0; }, 0.0, true },
    { 106, [](MGroupSettings& s, double v) { s.pan = static_cast<float>((v - 0.5) * 2.0); },
      [](const MGroupSettings& s) { return (s.pan + 1.0) * 0.5; }, 0.5, true },
    { 107, [](MGroupSettings& s, double v) { s.tune = static_cast<float>((v - 0.5) * 24.0); },
      [](const MGroupSettings& s) { return (s.tune + 12.0) / 24.0; }, 0.5, false },
};

// Effect knobs store the knob value unchanged in a float field, and every write reapplies
// settings.
struct EffectRow {
    int id;
    float MInstrumentSettings::*field;
    double defaultValue;
};

const EffectRow kEffectRows[] = {
    { 400, &MInstrumentSettings::ampDrive, 0.5 },      { 401, &MInstrumentSettings::ampGain, 0.5 },
    { 402, &MInstrumentSettings::ampMix, 0.5 },        { 405, &MInstrumentSettings::delayTime, 0.25 },
    { 406, &MInstrumentSettings::delayFeedback, 0.3 }, { 407, &MInstrumentSettings::delayMix, 0.5 },
    { 408, &MInstrumentSettings::chorusRate, 0.5 },    { 409, &MInstrumentSettings::chorusDepth, 0.5 },
    { 410, &MInstrumentSettings::chorusMix, 0.5 },     { 411, &MInstrumentSettings::reverbSize, 0.5 },
    { 412, &MInstrumentSettings::reverbDamping, 0.5 }, { 413, &MInstrumentSettings::reverbWidth, 0.5 },
    { 414, &MInstrumentSettings::reverbMix, 0.5 },
};

// applies says whether the engine reapplies its settings after the index changes.
struct ComboRow {
    int id;
    std::int32_t MInstrumentSettings::*field;
    bool applies;
};

const ComboRow kComboRows[] = {
    { 1, &MInstrumentSettings::interpolation, false }, { 2, &MInstrumentSettings::velocityCurve, false },
    { 3, &MInstrumentSettings::voiceMode, false },     { 4, &MInstrumentSettings::lfoWaveform, true },
    { 5, &MInstrumentSettings::lfoTarget, false },     { 6, &MInstrumentSettings::lfoSource, false },
    { 7, &MInstrumentSettings::filterType, true },     { 200, &MInstrumentSettings::delaySyncLeft, true },
    { 201, &MInstrumentSettings::delaySyncRight, true },
};

struct GroupComboRow {
    int id;
    std::int32_t MGroupSettings::*field;
    // limit caps the written index from above; INT32_MAX leaves it uncapped.
    int limit;
};

const GroupComboRow kGroupComboRows[] = {
    { 100, &MGroupSettings::triggerType, INT32_MAX },
    { 101, &MGroupSettings::playMode, INT32_MAX },
    { 102, &MGroupSettings::output, kLastOutputPair },
};

struct ToggleRow {
    int id;
    std::int32_t MInstrumentSettings::*field;
};

const ToggleRow kToggleRows[] = {
    { 200, &MInstrumentSettings::ampEnabled },    { 201, &MInstrumentSettings::delayEnabled },
    { 202, &MInstrumentSettings::chorusEnabled }, { 203, &MInstrumentSettings::reverbEnabled },
    { 204, &MInstrumentSettings::cabinetEnabled },
};

// Group toggle ids, handled one by one in getToggleState.
constexpr int kGroupToggleRelease = 100;
constexpr int kGroupToggleMute = 101;
constexpr int kGroupToggleActive = 102;

// Linear search returning the first row with this id, or null.
template <typename Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], int id)
{
    for (const auto& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace

// Each byte becomes the character with the same code, a Latin-1 reading, so bytes above 127 are
// never joined as UTF-8.
juce::String latin1Text(const std::string& bytes)
{
    juce::String text;
    for (const unsigned char c : bytes)
        text += static_cast<juce::juce_wchar>(c);
    return text;
}

// -1 for any non-integer var, an id no table here contains.
int idOf(const juce::var& id)
{
    return id.isInt() ? static_cast<int>(id) : -1;
}

// With -30 and 6, x = 1 gives 6 dB and x = 0 gives -30 dB; when maxDb is not positive, the top of
// the knob maps to 0 dB.
float normalisedToDb(float x, float minDb, float maxDb)
{
    return (x - 1.0f) * std::abs(maxDb - minDb) + (maxDb > 0.0f ? maxDb : 0.0f);
}

// Inverse of normalisedToDb for the same range: 0 dB with -30 and 6 gives -6/36 + 1 ≈ 0.833.
float dbToNormalised(float dB, float minDb, float maxDb)
{
    return (maxDb > 0.0f ? dB - maxDb : dB) / std::abs(maxDb - minDb) + 1.0f;
}

juce::Array<MGroup*> parseGroupSelection(const MInstrument& engine, const juce::String& text)
{
    // The number is kept modulo 2^(32 * limbs), enough limbs for every group:
    // the low bits of a product or sum depend only on the low bits.
    const int groupCount = engine.groupCount();
    // One 32-bit limb per full 32 groups plus one more: 40 groups give two limbs.
    std::vector<std::uint32_t> limbs(static_cast<std::size_t>(groupCount / 32 + 1), 0);
    for (const auto c : text) {
        // Non-digits are skipped rather than treated as separators, so "1,2" reads as 12.
        if (c < '0' || c > '9')
            continue;
        // Multiplies the whole number by 10 and adds the digit, carrying limb by limb from the
        // lowest.
        std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
        for (auto& limb : limbs) {
            const std::uint64_t value = static_cast<std::uint64_t>(limb) * 10u + carry;
            limb = static_cast<std::uint32_t>(value);
            carry = value >> 32;
        }
    }
    juce::Array<MGroup*> selection;
    // Bit i selects group i: "5" (binary 101) selects groups 0 and 2.
    for (int i = 0; i < groupCount; ++i)
        if ((limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u)
            if (auto* group = engine.groupAt(i))
                selection.add(group);
    // An empty text, or one whose bits select no group, falls back to the current group, if there
    // is one.
    if (selection.isEmpty())
        if (auto* current = engine.currentGroup())
            selection.add(current);
    return selection;
}

MGroup* firstSelectedGroup(const MInstrument& engine, const juce::String& text)
{
    const auto selection = parseGroupSelection(engine, text);
    return selection.isEmpty() ? nullptr : selection.getFirst();
}

bool setControlValue(MInstrument& engine, const juce::Array<MGroup*>& groups, const juce::var& idValue, double v)
{
    const int id = idOf(idValue);
    // Pitch bend maps 0 to 1 onto -1 to +1 and reports no settings change.
    if (id == kBendId) {
        engine.setPitchBend(static_cast<float>((v - 0.5) * 2.0));
        return false;
    }
    // Tables are tried in this order, so an id found in an earlier table never reaches a later
    // one.
    if (const auto* row = findRow(kInstrumentRows, id)) {
        row->write(engine.settings(), v);
        if (row->after == After::applySettings)
            engine.applySettings();
        return true;
    }
    if (id >= kFirstControllerId && id <= kLastControllerId) {
        // A control change (status 0xB0) on the first channel: the controller number is the id's
        // offset in the range, and 0.5 sends lround(63.5) = 64.
        engine.enqueueMidi(0xB0, 0, id - kFirstControllerId, static_cast<int>(std::lround(v * 127.0)), -1);
        return false;
    }
    if (const auto* row = findRow(kGroupRows, id)) {
        for (auto* group : groups) {
            row->write(group->settings, v);
            if (row->updatesZones)
                group->updateZones();
        }
        // Reports a change only when at least one group was written.
        return !groups.isEmpty();
    }
    if (const auto* row = findRow(kEffectRows, id)) {
        engine.settings().*(row->field) = static_cast<float>(v);
        engine.applySettings();
        return true;
    }
    return false;
}

double getControlValue(const MInstrument& engine, const MGroup* firstGroup, const juce::var& idValue)
{
    const int id = idOf(idValue);
    if (id == kBendId)
        return engine.pitchBend() * 0.5 + 0.5;
    if (const auto* row = findRow(kInstrumentRows, id))
        return row->read(engine.settings());
    if (const auto* row = findRow(kGroupRows, id))
        return firstGroup == nullptr ? 0.0 : row->read(firstGroup->settings);
    if (const auto* row = findRow(kEffectRows, id))
        return static_cast<double>(engine.settings().*(row->field));
    return 0.0;
}

double getDefaultControlValue(const juce::var& idValue)
{
    const int id = idOf(idValue);
    if (id == kBendId)
        return 0.5;
    if (const auto* row = findRow(kInstrumentRows, id))
        return row->defaultValue;
    if (const auto* row = findRow(kGroupRows, id))
        return row->defaultValue;
    if (const auto* row = findRow(kEffectRows, id))
        return row->defaultValue;
    return kNoDefault;
}

bool isSkewedKnob(const juce::var& id)
{
    // Glide and filter cutoff, ids 1 and 10 of the instrument table.
    return idOf(id) == 1 || idOf(id) == 10;
}

bool isGroupComboId(const juce::var& id)
{
    return findRow(kGroupComboRows, idOf(id)) != nullptr;
}

bool setComboIndex(MInstrument& engine, const juce::Array<MGroup*>& groups, const juce::var& idValue, int index)
{
    const int id = idOf(idValue);
    if (const auto* row = findRow(kComboRows, id)) {
        engine.settings().*(row->field) = index;
        if (row->applies)
            engine.applySettings();
        return true;
    }
    if (const auto* row = findRow(kGroupComboRows, id)) {
        for (auto* group : groups)
            group->settings.*(row->field) = std::min(index, row->limit);
        return !groups.isEmpty();
    }
    return false;
}

bool getComboIndex(const MInstrument& engine, const MGroup* firstGroup, const juce::var& idValue, int& index)
{
    const int id = idOf(idValue);
    if (const auto* row = findRow(kComboRows, id)) {
        index = engine.settings().*(row->field);
        return true;
    }
    if (const auto* row = findRow(kGroupComboRows, id)) {
        if (firstGroup == nullptr)
            return false;
        index = firstGroup->settings.*(row->field);
        return true;
    }
    return false;
}

bool isGroupToggleId(const juce::var& id)
{
    const int value = idOf(id);
    return value >= kGroupToggleRelease && value <= kGroupToggleActive;
}

bool getToggleState(const MInstrument& engine, const MGroup* firstGroup, const juce::var& idValue, bool& state)
{
    const int id = idOf(idValue);
    if (const auto* row = findRow(kToggleRows, id)) {
        state = engine.settings().*(row->field) != 0;
        return true;
    }
    if (!isGroupToggleId(idValue) || firstGroup == nullptr)
        return false;
    // Release trigger and mute come from the group's settings, active from the engine's set of
    // active groups.
    if (id == kGroupToggleRelease)
        state = firstGroup->settings.releaseTrigger != 0;
    else if (id == kGroupToggleMute)
        state = firstGroup->settings.muted != 0;
    else
        state = engine.isGroupActive(firstGroup);
    return true;
}

bool getLabelText(MInstrument& engine, const juce::var& idValue, juce::String& text)
{
    switch (idOf(idValue)) {
    case 1:
        text = latin1Text(engine.name());
        return true;
    case 2: {
        // Reading the group name selects group 0 first when none is current, so this getter can
        // change the engine's selection.
        if (engine.currentGroup() == nullptr && engine.groupCount() > 0)
            engine.selectGroup(0);
        const auto* current = engine.currentGroup();
        if (current == nullptr)
            return false;
        text = latin1Text(current->name);
        return true;
    }
    case 3: {
        // Each active group's name is followed by a space, the names read as UTF-8; with none
        // active the text is empty and the result still true.
        text.clear();
        for (int i = 0; i < engine.groupCount(); ++i) {
            const auto* group = engine.groupAt(i);
            if (group != nullptr && engine.isGroupActive(group))
                text << juce::String::fromUTF8(group->name.c_str()) << " ";
        }
        return true;
    }
    default:
        return false;
    }
}

void selectGroup(MInstrument& engine, int index)
{
    // An index outside the group list is ignored.
    if (index < 0 || index >= engine.groupCount())
        return;
    auto* group = engine.groupAt(index);
    if (group == nullptr)
        return;
    // The chosen group becomes the only active group and the current one.
    engine.clearActiveGroups();
    engine.activateGroup(group);
    engine.selectGroup(index);
}

} // namespace controls
