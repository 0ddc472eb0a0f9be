/*
 * Keeps one byte total for the whole process in an atomic, against a limit that is either set
 * explicitly or half of physical memory. A Hold reserves with a compare-and-swap that refuses any
 * amount pushing the total past the limit. It releases only what it holds itself, and whatever is
 * left is released in its destructor.
 */
#include "engine/model/MMemoryBudget.h"

#include "platform/PhysicalMemory.h"

#include <algorithm>
#include <atomic>

namespace {

// The limit when the machine's memory cannot be read.
constexpr std::uint64_t kFallbackLimitBytes = std::uint64_t{2} << 30;

std::atomic<std::uint64_t> limitSet{0};
std::atomic<std::uint64_t> processHeld{0};

std::uint64_t defaultLimit()
{
    // The default is computed once, on first use, and reused for the life of the process.
    static const std::uint64_t bytes = [] {
        const std::uint64_t physical = platform::physicalMemoryBytes();
        return physical != 0 ? physical / 2 : kFallbackLimitBytes;
    }();
    return bytes;
}

} // namespace

std::uint64_t MMemoryBudget::limit()
{
    const std::uint64_t set = limitSet.load(std::memory_order_relaxed);
    return set != 0 ? set : defaultLimit();
}

void MMemoryBudget::setLimit(std::uint64_t bytes)
{
    limitSet.store(bytes, std::memory_order_relaxed);
}

std::uint64_t MMemoryBudget::heldBytes()
{
    return processHeld.load(std::memory_order_relaxed);
}

bool MMemoryBudget::Hold::reserve(std::uint64_t bytes)
{
    const std::uint64_t ceiling = limit();
    std::uint64_t total = processHeld.load(std::memory_order_relaxed);
    do {
        // The limit is checked without risk of overflow: with a ceiling of 100, a total of 70 and
        // a request for 40, 70 > 60 refuses the request.
        if (bytes > ceiling || total > ceiling - bytes)
            return false;
    } while (!processHeld.compare_exchange_weak(total, total + bytes, std::memory_order_relaxed));
    held += bytes;
    return true;
}

void MMemoryBudget::Hold::release(std::uint64_t bytes)
{
    // The amount is clamped to this share, so an over-release never takes bytes that other holders
    // hold.
    bytes = std::min(bytes, held);
    held -= bytes;
    processHeld.fetch_sub(bytes, std::memory_order_relaxed);
}
