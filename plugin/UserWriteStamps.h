#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Lets the host parameters take the user model's values without ever
// covering a newer user value with an older one.
//
// A user's write of a parameter (the host's automation on the audio thread,
// a host's control on its own thread) stores the parameter first (the
// framework does), then the model, then raises the parameter's stamp, then
// stores the parameter again as the model holds it. Whoever makes the
// parameters take the model (a restore, a settled load, a panel move) reads
// the stamps, then the model, stores the parameters, and looks at the stamps
// again: a parameter whose stamp moved meanwhile may hold the model's older
// value, so it reads the model again and stores again. A write that raised
// its stamp after that look stores the parameter itself afterwards. Either
// way the parameter ends at the newest value, the one the model holds.
//
// No locks and no allocation on the writer's side (the audio thread included).
// Sequentially consistent throughout: each side stores one word and then
// loads the other's, which weaker orders may reorder.
class UserWriteStamps {
public:
    // Beyond this many passes a parameter is being written without pause:
    // the writer's own store, which follows every stamp, keeps it right.
    static constexpr int kMaxPasses = 8;

    // Constructor thread: stamps for count parameters.
    explicit UserWriteStamps(std::size_t count)
        : stamps(std::make_unique<std::atomic<std::uint32_t>[]>(count))
        , size(count)
    {
        for (std::size_t i = 0; i < count; ++i)
            stamps[i].store(0, std::memory_order_relaxed);
    }

    // [any] The model holds a user's write of parameter index. Ignored for
    // an index outside the parameters.
    void userWrote(std::size_t index)
    {
        if (index < size)
            stamps[index].fetch_add(1);
    }

    // [any] but the audio thread; one caller at a time (the owner's lock).
    // readModel() takes a fresh copy of the model; store(index) sets
    // parameter index from the last copy. Every index in indexes is stored
    // at least once; indexes outside the parameters are skipped.
    template <typename ReadModel, typename Store>
    void settle(std::vector<std::size_t> indexes, ReadModel&& readModel, Store&& store)
    {
        std::vector<std::uint32_t> seen(indexes.size());
        for (int pass = 0; pass < kMaxPasses && !indexes.empty(); ++pass) {
            for (std::size_t k = 0; k < indexes.size(); ++k)
                seen[k] = stampOf(indexes[k]);
            readModel();
            for (const std::size_t index : indexes)
                if (index < size)
                    store(index);
            std::size_t moved = 0;
            for (std::size_t k = 0; k < indexes.size(); ++k)
                if (stampOf(indexes[k]) != seen[k])
                    indexes[moved++] = indexes[k];
            indexes.resize(moved);
        }
    }

private:
    std::uint32_t stampOf(std::size_t index) const
    {
        return index < size ? stamps[index].load() : 0;
    }

    std::unique_ptr<std::atomic<std::uint32_t>[]> stamps;
    std::size_t size;
};
