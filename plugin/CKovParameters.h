#pragma once

#include "engine/settings/MGroupSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

class CKov;

// The host parameters. Each writes its plain value into one field of the
// engine's settings (through CKov::applyHostChange, which drops the change
// while a load rebuilds the engine) and signals an open editor. Their own
// values are set from the engine after loads and restores (syncFromEngine),
// because JUCE 7 passes a host's value on only when it differs from the
// parameter's own.
class CKovEngineBound {
public:
    // Loader or message thread, with no rebuild running: takes the engine's
    // value without writing it back, and tells the host.
    virtual void syncFromEngine() = 0;

protected:
    ~CKovEngineBound() = default;
};

// A float field of the instrument settings (null target: changes nothing).
class CKovParameter : public juce::AudioParameterFloat, public CKovEngineBound {
public:
    // fieldPerValue: the field's units per parameter unit (the glide field
    // holds milliseconds, the parameter seconds).
    CKovParameter(CKov& owner, int id, const juce::String& name, const juce::String& label, float min, float max,
                  float defaultValue, float* target, float skew = 1.0f, float fieldPerValue = 1.0f);
    ~CKovParameter() override = default;
    void syncFromEngine() override;

private:
    void valueChanged(float newValue) override;

    float* target;
    CKov& owner;
    float fieldPerValue;
};

// An on/off field (int32 0 or 1) of the instrument settings.
class CKovBoolParameter : public juce::AudioParameterBool, public CKovEngineBound {
public:
    CKovBoolParameter(CKov& owner, int id, const juce::String& name, std::int32_t* target);
    ~CKovBoolParameter() override = default;
    void syncFromEngine() override;

private:
    void valueChanged(bool newValue) override;

    std::int32_t* target;
    CKov& owner;
};

// The field codes of the group parameters: the same numbers the player
// layout uses as control IDs for these fields.
enum class GroupParameterCode : int {
    gain = 100,
    attack = 101,
    decay = 102,
    sustain = 103,
    release = 104,
    pan = 106,
    tune = 107,
};

// A float field of one group's settings; no effect while the loaded
// instrument has no group at that index.
class CKovGroupParameter : public juce::AudioParameterFloat, public CKovEngineBound {
public:
    CKovGroupParameter(CKov& owner, int groupIndex, GroupParameterCode code, const juce::String& name,
                       const juce::String& label, float min, float max, float defaultValue);
    ~CKovGroupParameter() override = default;
    void syncFromEngine() override;

private:
    void valueChanged(float newValue) override;

    CKov& owner;
    int groupIndex;
    float MGroupSettings::*field;
};

// Constructor of CKov: adds the 93 parameters in their three groups and
// returns them in host order.
std::vector<CKovEngineBound*> addHostParameters(CKov& owner);
