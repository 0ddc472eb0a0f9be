#pragma once

#include "plugin/editor/PanelControlIds.h"

#include <array>
#include <atomic>
#include <cstddef>

// The output meters' peaks, one per meter index (panel::meterIndex): raised
// by the audio thread after each block, read and cleared by the editor's
// meter tick. Relaxed atomics, [any] thread: a peak raised between a read
// and the clear is lost, as intended (the next block raises it again). An
// index outside the peaks is ignored (and reads as silence).
class MeterPeaks {
public:
    MeterPeaks() { clear(); }

    // A level not above the peak leaves it.
    void raise(int index, float level)
    {
        if (!holds(index))
            return;
        auto& peak = peaks[static_cast<std::size_t>(index)];
        if (level > peak.load(std::memory_order_relaxed))
            peak.store(level, std::memory_order_relaxed);
    }

    float peak(int index) const
    {
        return holds(index) ? peaks[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
    }

    void clear()
    {
        for (auto& peak : peaks)
            peak.store(0.0f, std::memory_order_relaxed);
    }

private:
    static bool holds(int index) { return index >= 0 && index < panel::kMeterCount; }

    std::array<std::atomic<float>, panel::kMeterCount> peaks {};
};
