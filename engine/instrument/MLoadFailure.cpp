/*
 * Builds the user-facing sentence for a failed load. Byte counts are shown in megabytes with one
 * decimal.
 */
#include "engine/instrument/MLoadFailure.h"

#include <cstdio>

namespace {

std::string megabytes(std::uint64_t bytes)
{
    constexpr double kMegabyte = 1024.0 * 1024.0;
    char text[64];
    // Uses binary megabytes, so 1,572,864 bytes prints as "1.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / kMegabyte);
    return text;
}

} // namespace

std::string MLoadFailure::describe() const
{
    switch (reason) {
    case Reason::overMemoryBudget:
        // The share held by other engines is mentioned only when it is nonzero.
        if (heldByOthers != 0)
            return "It needs " + megabytes(bytesNeeded) + " of memory; the limit is " + megabytes(budgetBytes)
                + ", of which other loaded instruments hold " + megabytes(heldByOthers) + ".";
        return "It needs " + megabytes(bytesNeeded) + " of memory; the limit is " + megabytes(budgetBytes) + ".";
    case Reason::outOfMemory:
        return "There is not enough memory for it.";
    case Reason::sampleFormatMismatch:
        return "A sample stored in it has another sample format than the instrument.";
    // These reasons add nothing to the shell's message, so they fall through to the empty string.
    case Reason::none:
    case Reason::cannotOpen:
    case Reason::notAnInstrument:
    case Reason::cancelled:
        break;
    }
    return {};
}
