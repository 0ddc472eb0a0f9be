#include "engine/model/MSampleData.h"

#include <new>

MSampleData::MSampleData(std::int64_t frameCount, int channelCount, bool int16)
    : frames(frameCount)
    , channels(channelCount)
{
    if (frameCount < 0 || channelCount < 1)
        throw std::bad_alloc();
    const auto values = static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(channelCount);
    if (int16)
        int16Values.reset(new std::int16_t[values]);
    else
        floatValues.reset(new float[values]);
}

std::size_t MSampleData::bytes() const
{
    const std::size_t valueBytes = int16Values ? sizeof(std::int16_t) : sizeof(float);
    return static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * valueBytes;
}

std::shared_ptr<MSampleData> MSampleCache::find(const std::string& source, std::int64_t frames, int channels,
                                                bool int16) const
{
    const auto found = samples.find({source, int16});
    if (found == samples.end() || found->second->frames != frames || found->second->channels != channels)
        return nullptr;
    return found->second;
}

void MSampleCache::store(const std::string& source, std::shared_ptr<MSampleData> data, bool int16)
{
    if (data == nullptr)
        return;
    auto& slot = samples[{source, int16}];
    if (slot != nullptr)
        storedBytes -= slot->bytes();
    storedBytes += data->bytes();
    slot = std::move(data);
}
