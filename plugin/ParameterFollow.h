#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// The values the host parameters take after a load, handed to the audio
// thread, which sets them at the start of a block. Used where the message
// thread is not the host's (Linux, before the host shows an editor).
//
// Why the audio thread: JUCE walks a processor's listener list without the
// processor's lock whenever a parameter tells the host of a change, and the
// VST3 wrapper adds and removes its listener on the host's thread (when it
// connects the controller and at teardown). The host never runs a block
// while it does either, so a change told from the render cannot race them;
// the wrapper reports it through the processor's output parameter changes,
// which the host hands to its controller on its own thread.
//
// One slot per parameter: a target and a pending flag. A later publish
// replaces the targets; a writer that sets a parameter itself (the host,
// the editor, a restore) drops that parameter's pending target, so a load's
// value never lands over a newer user value.
class ParameterFollow {
public:
    // Constructor thread: slots for count parameters.
    explicit ParameterFollow(std::size_t count)
        : slots(std::make_unique<Slot[]>(count))
        , size(count)
    {
    }

    // [any] but the audio thread: the target of one parameter (normalised);
    // announce() hands the targets published before it to the next block.
    void publish(std::size_t index, float normalised)
    {
        if (index >= size)
            return;
        slots[index].target.store(normalised, std::memory_order_relaxed);
        slots[index].pending.store(true, std::memory_order_release);
    }
    void announce() { wanted.store(true, std::memory_order_release); }

    // [any] A writer set the parameter: its pending target is dropped.
    void cancel(std::size_t index)
    {
        if (index < size)
            slots[index].pending.store(false, std::memory_order_release);
    }
    void cancelAll()
    {
        for (std::size_t i = 0; i < size; ++i)
            cancel(i);
    }

    // [audio] Calls apply(index, target) once for every pending target when
    // targets were announced since the last call; never allocates or waits.
    template <typename Apply>
    void takePending(Apply&& apply)
    {
        if (!wanted.exchange(false, std::memory_order_acquire))
            return;
        for (std::size_t i = 0; i < size; ++i)
            if (slots[i].pending.exchange(false, std::memory_order_acq_rel))
                apply(i, slots[i].target.load(std::memory_order_relaxed));
    }

private:
    struct Slot {
        std::atomic<float> target { 0.0f };
        std::atomic<bool> pending { false };
    };

    std::unique_ptr<Slot[]> slots;
    std::size_t size;
    std::atomic<bool> wanted { false };
};
