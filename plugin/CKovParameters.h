#pragma once

#include "engine/control/UserModel.h"
#include "engine/control/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

class HostParameterSync;

// The host parameters, built from the parameter table. A host's change goes
// through HostParameterSync into the user model (UserModel), which hands
// it to the engine at the next block or after a running load; the parameter
// reads nothing of the engine. On the audio thread (platform::isRealtimeThread:
// the changes JUCE's VST3 wrapper applies with a block) the change goes into
// the model's audio slot for the parameter, wait-free; elsewhere it takes the
// model's lock. The parameter then holds the value as the model holds it (a
// switch exactly 0 or 1, whatever a host wrote), and takes the model's value
// after loads and restores: the VST3 controller answers the host with it.
class CKovModelBound {
public:
    // Who hears that a parameter took the model's value: nobody (a load, a
    // restore: the host is told once for all), or the host as the user's
    // edit (a panel move).
    enum class Telling : bool { nobody, host };

    // [any] but the audio thread: the normalised value the model gives this
    // parameter; negative when it gives none (a field that is not finite).
    virtual float normalisedFromModel(const UserModel::View& model) const = 0;
    // The thread restoring a state, the message thread, or the user's
    // writing thread (the audio thread included): takes a normalised value
    // without writing it back into the model; nothing when the parameter
    // stores that value already. No allocation.
    virtual void takeNormalised(float normalised, Telling telling) = 0;

    void takeFromModel(const UserModel::View& model, Telling telling)
    {
        const float normalised = normalisedFromModel(model);
        if (normalised >= 0.0f)
            takeNormalised(normalised, telling);
    }

protected:
    ~CKovModelBound() = default;
};

// A float field of the settings block or, with a group index, of that
// group's record (no effect while the model has no group at that index;
// the parameter then returns to its default when it follows the model).
class CKovParameter : public juce::AudioParameterFloat, public CKovModelBound {
public:
    CKovParameter(HostParameterSync& sync, const control::ParameterRow& row, int groupIndex, const juce::String& idText,
                  const juce::String& name);
    ~CKovParameter() override = default;
    float normalisedFromModel(const UserModel::View& model) const override;
    void takeNormalised(float normalised, Telling telling) override;

private:
    // Any thread, the audio thread included: no allocation; no waiting on the
    // audio thread, elsewhere only for the model's short lock.
    void valueChanged(float newValue) override;
    // The normalised value of the field's bits; negative when not finite.
    float normalisedOf(std::uint32_t bits) const;

    HostParameterSync& sync;
    const control::ParameterRow& row;
    int groupIndex;
};

// An on/off field (int32 0 or 1) of the settings block.
class CKovBoolParameter : public juce::AudioParameterBool, public CKovModelBound {
public:
    CKovBoolParameter(HostParameterSync& sync, const control::ParameterRow& row);
    ~CKovBoolParameter() override = default;
    float normalisedFromModel(const UserModel::View& model) const override;
    void takeNormalised(float normalised, Telling telling) override;

private:
    void valueChanged(bool newValue) override;

    HostParameterSync& sync;
    const control::ParameterRow& row;
};

// Constructor of HostParameterSync: adds the 93 parameters in their three
// groups to processor's tree, each telling sync of its user's changes, and
// returns them in host order.
std::vector<CKovModelBound*> addHostParameters(juce::AudioProcessor& processor, HostParameterSync& sync);
