#include "plugin/CKovParameters.h"

#include "plugin/HostParameterSync.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Set while a parameter takes a value the model gives: the framework then
// calls valueChanged, which must not write the value back.
thread_local bool takingModelValue = false;

// Sets a parameter without writing into the model, telling the host (as an
// edit) or nobody. The callers skip a value the parameter already stores.
void setWithoutWriteBack(juce::AudioProcessorParameter& parameter, float normalised, CKovModelBound::Telling telling)
{
    const bool outer = takingModelValue;
    takingModelValue = true;
    if (telling == CKovModelBound::Telling::host)
        parameter.setValueNotifyingHost(normalised);
    else
        parameter.setValue(normalised);
    takingModelValue = outer;
}

// The model's word for a row: the settings block's or a group's; false when
// the model has no such group.
bool modelBits(const UserModel::View& model, const control::ParameterRow& row, int groupIndex,
               std::uint32_t& bits)
{
    if (row.field.scope == control::Scope::instrument) {
        bits = control::wordOf(model.settings, row.field.word);
        return true;
    }
    if (groupIndex < 0 || groupIndex >= static_cast<int>(model.groups.size()))
        return false;
    bits = control::wordOf(model.groups[static_cast<std::size_t>(groupIndex)], row.field.word);
    return true;
}

// The one body of both kinds' valueChanged: a user's value in host units
// (a toggle's 0 or 1) goes to the sync, unless the model gave it. Returns
// the field's bits, or nothing when the model gave the value.
std::optional<std::uint32_t> userChanged(HostParameterSync& sync, const juce::AudioProcessorParameter& parameter,
                                         const control::ParameterRow& row, int groupIndex, float hostValue)
{
    if (takingModelValue)
        return std::nullopt;
    const std::uint32_t bits = control::hostToField(row, hostValue);
    sync.userChanged(parameter.getParameterIndex(), row, groupIndex, bits);
    return bits;
}

juce::NormalisableRange<float> rangeOf(const control::ParameterRow& row)
{
    return juce::NormalisableRange<float>(row.min, row.max, 0.0f, row.skew);
}

} // namespace

CKovParameter::CKovParameter(HostParameterSync& parameterSync, const control::ParameterRow& parameterRow, int group,
                             const juce::String& idText, const juce::String& parameterName)
    : juce::AudioParameterFloat(juce::ParameterID(idText), parameterName, rangeOf(parameterRow),
                                parameterRow.defaultValue,
                                juce::AudioParameterFloatAttributes().withLabel(parameterRow.label))
    , sync(parameterSync)
    , row(parameterRow)
    , groupIndex(group)
{
}

// The parameter then stores what the model holds, after the model has it
// (UserWriteStamps says why the order matters).
void CKovParameter::valueChanged(float newValue)
{
    if (const auto bits = userChanged(sync, *this, row, groupIndex, newValue)) {
        const float held = normalisedOf(*bits);
        if (held >= 0.0f)
            takeNormalised(held, Telling::nobody);
    }
}

float CKovParameter::normalisedOf(std::uint32_t bits) const
{
    const float plain = control::fieldToHost(row, bits);
    if (!std::isfinite(plain))
        return -1.0f;
    const auto& limits = getNormalisableRange();
    return limits.convertTo0to1(std::clamp(plain, limits.start, limits.end));
}

float CKovParameter::normalisedFromModel(const UserModel::View& model) const
{
    // A group the instrument does not have keeps nothing: the parameter
    // shows its default, as it did before anyone set it.
    std::uint32_t bits = 0;
    if (!modelBits(model, row, groupIndex, bits))
        return static_cast<const juce::AudioProcessorParameter&>(*this).getDefaultValue();
    return normalisedOf(bits);
}

// Compared as stored: the normalised value read back from the stored one
// may differ from the one that stored it in its last bits, and would tell
// the host of a change that is none.
void CKovParameter::takeNormalised(float normalised, Telling telling)
{
    if (convertFrom0to1(normalised) != get())
        setWithoutWriteBack(*this, normalised, telling);
}

CKovBoolParameter::CKovBoolParameter(HostParameterSync& parameterSync, const control::ParameterRow& parameterRow)
    : juce::AudioParameterBool(juce::ParameterID(juce::String(parameterRow.id)), parameterRow.name, false)
    , sync(parameterSync)
    , row(parameterRow)
{
}

// A host may write any number between 0 and 1; the switch then stores
// exactly the 0 or 1 the model holds, so the host reads back what plays.
void CKovBoolParameter::valueChanged(bool newValue)
{
    if (userChanged(sync, *this, row, -1, newValue ? 1.0f : 0.0f))
        takeNormalised(newValue ? 1.0f : 0.0f, Telling::nobody);
}

float CKovBoolParameter::normalisedFromModel(const UserModel::View& model) const
{
    std::uint32_t bits = 0;
    if (!modelBits(model, row, -1, bits))
        return -1.0f;
    return control::fieldToHost(row, bits);
}

// Compared with the stored number itself, not with the switch it reads as.
void CKovBoolParameter::takeNormalised(float normalised, Telling telling)
{
    if (static_cast<const juce::AudioProcessorParameter&>(*this).getValue() != normalised)
        setWithoutWriteBack(*this, normalised, telling);
}

namespace {

using Group = juce::AudioProcessorParameterGroup;

std::unique_ptr<Group> makeGroup(control::Section section)
{
    const auto names = control::sectionNames(section);
    return std::make_unique<Group>(names.id, names.name, control::kTreeSeparator);
}

template <typename Parameter, typename... Args>
void addTo(Group& group, std::vector<CKovModelBound*>& bound, Args&&... args)
{
    auto parameter = std::make_unique<Parameter>(std::forward<Args>(args)...);
    bound.push_back(parameter.get());
    group.addChild(std::move(parameter));
}

// "Group 1 " with its trailing blank: a group's subgroup ID and the prefix of
// its parameters' names.
juce::String groupPrefix(int group)
{
    return "Group " + juce::String(group + 1) + " ";
}

void addParameter(Group& group, std::vector<CKovModelBound*>& bound, HostParameterSync& sync,
                  const control::HostParameter& parameter)
{
    const control::ParameterRow& row = *parameter.row;
    if (parameter.group >= 0)
        addTo<CKovParameter>(group, bound, sync, row, parameter.group,
                             juce::String(parameter.group) + " " + juce::String(row.id),
                             groupPrefix(parameter.group) + row.name);
    else if (row.host == control::HostKind::toggle)
        addTo<CKovBoolParameter>(group, bound, sync, row);
    else
        addTo<CKovParameter>(group, bound, sync, row, -1, juce::String(row.id), juce::String(row.name));
}

} // namespace

// In control::hostParameter's order, so that each parameter's index in the
// processor is its index there (the user model's audio slots use it).
std::vector<CKovModelBound*> addHostParameters(juce::AudioProcessor& processor, HostParameterSync& sync)
{
    std::vector<CKovModelBound*> bound;
    auto instrument = makeGroup(control::Section::instrument);
    auto effects = std::make_unique<Group>(control::kEffectsSection.id, control::kEffectsSection.name,
                                           control::kTreeSeparator);
    auto groups = makeGroup(control::Section::group);
    // The effect section or the group being filled, and which one it is.
    std::unique_ptr<Group> sub;
    control::Section subSection = control::Section::instrument;
    int subGroup = -1;
    const auto closeSub = [&] {
        if (sub != nullptr)
            (subSection == control::Section::group ? groups : effects)->addChild(std::move(sub));
    };

    const int count = control::hostParameterCount();
    for (int i = 0; i < count; ++i) {
        const control::HostParameter parameter = control::hostParameter(i);
        const control::Section section = parameter.row->section;
        if (section == control::Section::instrument) {
            addParameter(*instrument, bound, sync, parameter);
            continue;
        }
        if (sub == nullptr || section != subSection || parameter.group != subGroup) {
            closeSub();
            subSection = section;
            subGroup = parameter.group;
            if (section == control::Section::group)
                sub = std::make_unique<Group>(groupPrefix(subGroup), groupPrefix(subGroup) + " Parameters",
                                              control::kTreeSeparator);
            else
                sub = makeGroup(section);
        }
        addParameter(*sub, bound, sync, parameter);
    }
    closeSub();
    processor.addParameterGroup(std::move(instrument));
    processor.addParameterGroup(std::move(effects));
    processor.addParameterGroup(std::move(groups));
    return bound;
}
