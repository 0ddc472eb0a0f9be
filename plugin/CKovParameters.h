#pragma once

#include "engine/control/MControlInbox.h"
#include "engine/control/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class CKov;

// The host parameters, built from the parameter table. A host's change goes
// into the user model (MControlInbox), which hands it to the engine at the
// next block or after a running load; the parameter reads nothing of the
// engine. Their own values follow the model after loads and restores
// (takeFromModel), because JUCE 7 passes a host's value on only when it
// differs from the parameter's own.
class CKovModelBound {
public:
    // Message thread, or the thread restoring a state: takes the model's
    // value without writing it back, and tells the host.
    virtual void takeFromModel(const MControlInbox::View& model) = 0;

protected:
    ~CKovModelBound() = default;
};

// A float field of the settings block or, with a group index, of that
// group's record (no effect while the model has no group at that index;
// the parameter then returns to its default when it follows the model).
class CKovParameter : public juce::AudioParameterFloat, public CKovModelBound {
public:
    CKovParameter(CKov& owner, const control::ParameterRow& row, int groupIndex, const juce::String& idText,
                  const juce::String& name);
    ~CKovParameter() override = default;
    void takeFromModel(const MControlInbox::View& model) override;

private:
    // Any thread, the audio thread included: no allocation, no waiting but
    // the model's short lock.
    void valueChanged(float newValue) override;

    CKov& owner;
    const control::ParameterRow& row;
    int groupIndex;
};

// An on/off field (int32 0 or 1) of the settings block.
class CKovBoolParameter : public juce::AudioParameterBool, public CKovModelBound {
public:
    CKovBoolParameter(CKov& owner, const control::ParameterRow& row);
    ~CKovBoolParameter() override = default;
    void takeFromModel(const MControlInbox::View& model) override;

private:
    void valueChanged(bool newValue) override;

    CKov& owner;
    const control::ParameterRow& row;
};

// Constructor of CKov: adds the 93 parameters in their three groups and
// returns them in host order.
std::vector<CKovModelBound*> addHostParameters(CKov& owner);
