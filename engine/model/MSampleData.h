#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/model/MMemoryBudget.h"

// Decoded sample frames in the instrument's sample format (int16 or float),
// interleaved one value per mono frame, left then right for stereo. Zones
// that play the same sample in memory mode share one, reference-counted.
struct MSampleData {
    // Not zeroed: the caller writes every value (or zeroes what a short
    // read left). Throws std::bad_alloc when memory cannot hold it.
    MSampleData(std::int64_t frameCount, int channelCount, bool int16);

    std::size_t bytes() const;

    const std::int64_t frames;
    const int channels;
    std::unique_ptr<std::int16_t[]> int16Values;
    std::unique_ptr<float[]> floatValues;
};

// One load's memory account and its decoded samples by source (an embedded
// block's position, or a WAV path), so that zones naming the same source
// share one copy.
//
// Every allocation of the load is reserved here first, in the engine's share
// of the process's memory budget. Once a reservation does not fit the
// account only counts: zones stop allocating sample data and the loader stops
// keeping zones, so the load can still say how much the whole instrument
// would need before it fails. Loading thread only.
class MSampleCache {
public:
    static constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};

    // Without a share nothing limits the load.
    explicit MSampleCache(MMemoryBudget::Hold* share = nullptr) : hold(share) {}

    // A decoded source of this shape seen before in this load: found is set,
    // and the data comes back (null when the account was over its budget
    // when the source was met).
    std::shared_ptr<MSampleData> find(const std::string& source, std::int64_t frames, int channels, bool int16,
                                      bool& found) const;
    void store(const std::string& source, std::int64_t frames, int channels, bool int16,
               std::shared_ptr<MSampleData> data);

    // Counts bytes about to be allocated; false once they do not fit the
    // budget (the caller must then not allocate them).
    bool reserve(std::uint64_t bytes);
    // Bytes reserved earlier and freed again.
    void release(std::uint64_t bytes);
    bool overBudget() const { return over; }
    // What the whole instrument needs, counted past the budget.
    std::uint64_t neededBytes() const { return needed; }

private:
    struct Source {
        std::int64_t frames;
        int channels;
        std::shared_ptr<MSampleData> data;
    };

    std::map<std::pair<std::string, bool>, Source> samples;
    MMemoryBudget::Hold* hold;
    std::uint64_t needed = 0;
    bool over = false;
};
