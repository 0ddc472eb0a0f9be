#pragma once

#include <cstdint>
#include <string>

// Why the last instrument load returned false, for the shell's alert.
struct MLoadFailure {
    enum class Reason {
        none,
        cannotOpen,
        notAnInstrument,
        cancelled,
        // The instrument needs more memory than the process's budget leaves.
        overMemoryBudget,
        // An allocation failed inside the budget.
        outOfMemory,
        // An embedded block's sample format is not the instrument's.
        sampleFormatMismatch,
    };

    Reason reason = Reason::none;
    // overMemoryBudget: what the whole instrument needs, the process's
    // budget, and what the instruments of other engines held of it.
    std::uint64_t bytesNeeded = 0;
    std::uint64_t budgetBytes = 0;
    std::uint64_t heldByOthers = 0;

    // A sentence for the user; empty when there is nothing to add to the
    // shell's own message.
    std::string describe() const;
};
