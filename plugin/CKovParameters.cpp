#include "plugin/CKovParameters.h"

#include "plugin/CKov.h"

#include <algorithm>
#include <cmath>

namespace {

// Set while a parameter takes its value from the engine: the framework then
// calls valueChanged, which must not write the value back.
thread_local bool takingEngineValue = false;

constexpr float kMillisecondsPerSecond = 1000.0f;
// Glide time and filter cutoff give the host's lower half fine control:
// the plain value is min + (max - min) * p^5.
constexpr float kFifthPowerSkew = 0.2f;
constexpr int kParameterizedGroups = 10;

juce::AudioParameterFloatAttributes withLabel(const juce::String& label)
{
    return juce::AudioParameterFloatAttributes().withLabel(label);
}

float MGroupSettings::*groupField(GroupParameterCode code)
{
    switch (code) {
    case GroupParameterCode::gain: return &MGroupSettings::volume;
    case GroupParameterCode::attack: return &MGroupSettings::attackScale;
    case GroupParameterCode::decay: return &MGroupSettings::decayScale;
    case GroupParameterCode::sustain: return &MGroupSettings::sustainScale;
    case GroupParameterCode::release: return &MGroupSettings::releaseScale;
    case GroupParameterCode::pan: return &MGroupSettings::pan;
    case GroupParameterCode::tune: return &MGroupSettings::tune;
    }
    return nullptr;
}

// Sets a parameter (and tells the host) without writing into the engine.
void takeNormalised(juce::AudioProcessorParameter& parameter, float normalised)
{
    if (normalised == parameter.getValue())
        return;
    takingEngineValue = true;
    parameter.setValueNotifyingHost(normalised);
    takingEngineValue = false;
}

// Takes a plain value from the engine into a float parameter.
void takeEngineValue(juce::AudioParameterFloat& parameter, float plain)
{
    if (!std::isfinite(plain))
        return;
    const auto& range = parameter.getNormalisableRange();
    takeNormalised(parameter, range.convertTo0to1(std::clamp(plain, range.start, range.end)));
}

} // namespace

CKovParameter::CKovParameter(CKov& ownerProcessor, int id, const juce::String& parameterName,
                             const juce::String& parameterLabel, float min, float max, float defaultValue, float* targetField, float skew,
                             float unitsPerValue)
    : juce::AudioParameterFloat(juce::ParameterID(juce::String(id)), parameterName,
                                juce::NormalisableRange<float>(min, max, 0.0f, skew), defaultValue,
                                withLabel(parameterLabel))
    , target(targetField)
    , owner(ownerProcessor)
    , fieldPerValue(unitsPerValue)
{
}

void CKovParameter::valueChanged(float newValue)
{
    if (takingEngineValue)
        return;
    owner.applyHostChange([this, newValue](MInstrument& engine) {
        if (target == nullptr)
            return;
        *target = newValue * fieldPerValue;
        engine.applySettings();
    });
}

void CKovParameter::syncFromEngine()
{
    if (target != nullptr)
        takeEngineValue(*this, *target / fieldPerValue);
}

CKovBoolParameter::CKovBoolParameter(CKov& ownerProcessor, int id, const juce::String& parameterName,
                                     std::int32_t* targetField)
    : juce::AudioParameterBool(juce::ParameterID(juce::String(id)), parameterName, false)
    , target(targetField)
    , owner(ownerProcessor)
{
}

void CKovBoolParameter::valueChanged(bool newValue)
{
    if (takingEngineValue)
        return;
    owner.applyHostChange([this, newValue](MInstrument& engine) {
        *target = newValue ? 1 : 0;
        engine.applySettings();
    });
}

void CKovBoolParameter::syncFromEngine()
{
    takeNormalised(*this, *target != 0 ? 1.0f : 0.0f);
}

CKovGroupParameter::CKovGroupParameter(CKov& ownerProcessor, int index, GroupParameterCode code,
                                       const juce::String& parameterName, const juce::String& parameterLabel,
                                       float min, float max, float defaultValue)
    : juce::AudioParameterFloat(juce::ParameterID(juce::String(index) + " " + juce::String(static_cast<int>(code))),
                                parameterName, juce::NormalisableRange<float>(min, max, 0.0f, 1.0f), defaultValue,
                                withLabel(parameterLabel))
    , owner(ownerProcessor)
    , groupIndex(index)
    , field(groupField(code))
{
}

void CKovGroupParameter::valueChanged(float newValue)
{
    if (takingEngineValue)
        return;
    owner.applyHostChange([this, newValue](MInstrument& engine) {
        MGroup* group = engine.groupAt(groupIndex);
        if (group == nullptr)
            return;
        group->settings.*field = newValue;
        group->updateZones();
    });
}

void CKovGroupParameter::syncFromEngine()
{
    if (const MGroup* group = owner.engine.groupAt(groupIndex))
        takeEngineValue(*this, group->settings.*field);
}

namespace {

struct InstrumentRow {
    int id;
    const char* name;
    const char* label;
    float min, max, defaultValue, skew, fieldPerValue;
    float MInstrumentSettings::*target;
};

struct EffectRow {
    int id;
    const char* name;
    const char* label;
    float max;
    float MInstrumentSettings::*target;
};

struct EffectSwitch {
    int id;
    const char* name;
    std::int32_t MInstrumentSettings::*target;
};

struct EffectGroup {
    const char* id;
    const char* name;
    EffectSwitch toggle;
    EffectRow values[4];
};

struct GroupRow {
    GroupParameterCode code;
    const char* suffix;
    const char* label;
    float min, max, defaultValue;
};

using S = MInstrumentSettings;

const InstrumentRow kInstrumentRows[] = {
    { 2, "Gain", "dB", -60.0f, 6.0f, 0.0f, 1.0f, 1.0f, &S::volume },
    { 3, "Pan", "", -1.0f, 1.0f, 0.0f, 1.0f, 1.0f, &S::pan },
    { 1, "Glide Time", "s", 0.0f, 1.0f, 0.0f, kFifthPowerSkew, kMillisecondsPerSecond, &S::glideTime },
    { 10, "Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f, kFifthPowerSkew, 1.0f, &S::filterCutoff },
    { 4, "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, 1.0f, 1.0f, &S::lfoRate },
    { 5, "LFO Depth", "", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, &S::lfoDepth },
};

const EffectGroup kEffectGroups[] = {
    { "dist", "Distortion Parameters", { 200, "Distortion Enable", &S::ampEnabled },
      { { 400, "Distortion Drive", "", 1.0f, &S::ampDrive },
        { 401, "Distortion Gain", "", 1.0f, &S::ampGain },
        { 402, "Distortion Mix", "", 1.0f, &S::ampMix } } },
    { "delay", "Delay Parameters", { 201, "Delay Enable", &S::delayEnabled },
      { { 405, "Delay Time", "s", 8.0f, &S::delayTime },
        { 406, "Delay Feedback", "", 1.0f, &S::delayFeedback },
        { 407, "Delay Mix", "", 1.0f, &S::delayMix } } },
    { "chorus", "Chorus Parameters", { 202, "Chorus Enable", &S::chorusEnabled },
      { { 409, "Chorus Mod", "", 1.0f, &S::chorusDepth },
        { 408, "Chorus Frequency", "", 1.0f, &S::chorusRate },
        { 410, "Chorus Mix", "", 1.0f, &S::chorusMix } } },
    { "reverb", "Reverb Parameters", { 203, "Reverb Enable", &S::reverbEnabled },
      { { 411, "Reverb Size", "", 1.0f, &S::reverbSize },
        { 412, "Reverb Damping", "", 1.0f, &S::reverbDamping },
        { 413, "Reverb Width", "", 1.0f, &S::reverbWidth },
        { 414, "Reverb Mix", "", 1.0f, &S::reverbMix } } },
};

const GroupRow kGroupRows[] = {
    { GroupParameterCode::gain, "Gain", "dB", -60.0f, 6.0f, 0.0f },
    { GroupParameterCode::pan, "Pan", "", -1.0f, 1.0f, 0.0f },
    { GroupParameterCode::tune, "Tune", "semitone", -12.0f, 12.0f, 0.0f },
    { GroupParameterCode::attack, "Attack", "", 0.0f, 2.0f, 1.0f },
    { GroupParameterCode::decay, "Decay", "", 0.0f, 2.0f, 1.0f },
    { GroupParameterCode::sustain, "Sustain", "", 0.0f, 2.0f, 1.0f },
    { GroupParameterCode::release, "Release", "", 0.0f, 2.0f, 1.0f },
};

constexpr const char* kSeparator = "-";

template <typename Parameter, typename... Args>
void addTo(juce::AudioProcessorParameterGroup& group, std::vector<CKovEngineBound*>& bound, Args&&... args)
{
    auto parameter = std::make_unique<Parameter>(std::forward<Args>(args)...);
    bound.push_back(parameter.get());
    group.addChild(std::move(parameter));
}

} // namespace

std::vector<CKovEngineBound*> addHostParameters(CKov& owner)
{
    std::vector<CKovEngineBound*> bound;
    S& settings = owner.engine.settings();

    auto instrument = std::make_unique<juce::AudioProcessorParameterGroup>("instrument", "Instrument Parameters", kSeparator);
    for (const auto& row : kInstrumentRows)
        addTo<CKovParameter>(*instrument, bound, owner, row.id, row.name, row.label, row.min, row.max,
                             row.defaultValue, &(settings.*row.target), row.skew, row.fieldPerValue);
    owner.addParameterGroup(std::move(instrument));

    auto effects = std::make_unique<juce::AudioProcessorParameterGroup>("fxs", "Effect Parameters", kSeparator);
    for (const auto& effect : kEffectGroups) {
        auto sub = std::make_unique<juce::AudioProcessorParameterGroup>(effect.id, effect.name, kSeparator);
        addTo<CKovBoolParameter>(*sub, bound, owner, effect.toggle.id, effect.toggle.name,
                                 &(settings.*effect.toggle.target));
        for (const auto& row : effect.values) {
            if (row.name == nullptr)
                continue;
            addTo<CKovParameter>(*sub, bound, owner, row.id, row.name, row.label, 0.0f, row.max, 0.0f,
                                 &(settings.*row.target));
        }
        effects->addChild(std::move(sub));
    }
    owner.addParameterGroup(std::move(effects));

    auto groups = std::make_unique<juce::AudioProcessorParameterGroup>("groups", "Group Parameters", kSeparator);
    for (int k = 1; k <= kParameterizedGroups; ++k) {
        // "Group 1 " with its trailing blank: the subgroup's ID and the names' prefix.
        const juce::String prefix = "Group " + juce::String(k) + " ";
        auto sub = std::make_unique<juce::AudioProcessorParameterGroup>(prefix, prefix + " Parameters", kSeparator);
        for (const auto& row : kGroupRows)
            addTo<CKovGroupParameter>(*sub, bound, owner, k - 1, row.code, prefix + row.suffix, row.label, row.min,
                                      row.max, row.defaultValue);
        groups->addChild(std::move(sub));
    }
    owner.addParameterGroup(std::move(groups));
    return bound;
}
