#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/instrument/MMidiEvent.h"
#include "engine/model/MGroup.h"

// The group-switching rules: which groups a MIDI event (or a controller or
// program change, for one group) makes join or leave the active list. The
// rules hold no state of their own; the engine carries the decisions out
// through its own activate, deactivate and clear, which keep the list and
// tell the delegate.
//
// Threads: the audio thread, inside the dispatch. No allocation, no lock.
class MGroupTriggers {
public:
    // What the rules ask of the active list.
    class Switch {
    public:
        virtual void activate(MGroup& group) = 0;
        virtual void deactivate(MGroup& group) = 0;
        // Every group leaves (a key switch), without telling anyone.
        virtual void deactivateAll() = 0;

    protected:
        ~Switch() = default;
    };

    // The MIDI memory the controller-range and program rules read.
    struct Memory {
        const std::uint8_t (&controllerValues)[128];
        std::uint8_t program;
    };

    // Every group's rule for one event, in group order: a muted group leaves;
    // "always" joins; a channel group joins on its channel's messages and
    // leaves on others' (system messages change nothing); the first key-switch
    // note clears the list once and each group switched by it joins; range and
    // program groups follow updateGroup.
    static void onEvent(const MMidiEvent& event, const std::vector<std::unique_ptr<MGroup>>& groups, const Memory& memory,
                        Switch& groupSwitch);

    // A controller-range or program group joins while the memory matches its
    // range or program and leaves otherwise; other groups are left alone.
    static void updateGroup(MGroup& group, const Memory& memory, Switch& groupSwitch);
};
