#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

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

// One load's decoded samples by source (an embedded block's position, or a
// WAV path), so that zones naming the same source share one copy.
// Loading thread only.
class MSampleCache {
public:
    std::shared_ptr<MSampleData> find(const std::string& source, std::int64_t frames, int channels, bool int16) const;
    void store(const std::string& source, std::shared_ptr<MSampleData> data, bool int16);
    // Bytes of the distinct samples held (each counted once).
    std::size_t bytes() const { return storedBytes; }

private:
    std::map<std::pair<std::string, bool>, std::shared_ptr<MSampleData>> samples;
    std::size_t storedBytes = 0;
};
