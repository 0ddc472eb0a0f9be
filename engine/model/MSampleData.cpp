/*
 * Holds decoded sample values and a per-load cache through which zones share them and count their
 * bytes against a memory budget. A zone calls find before decoding. On a miss it reserves,
 * allocates, decodes and stores. When it is over budget it stores null data, so later zones of
 * that source allocate nothing either.
 */
#include "engine/model/MSampleData.h"

#include <algorithm>
#include <new>

MSampleData::MSampleData(std::int64_t frameCount, int channelCount, bool int16)
    : frames(frameCount)
    , channels(channelCount)
{
    // Invalid shapes throw the same std::bad_alloc as a failed allocation.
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
                                                bool int16, bool& found) const
{
    const auto entry = samples.find({source, int16});
    // The key ignores shape, so a source met again with other frames or channels counts as not
    // found.
    found = entry != samples.end() && entry->second.frames == frames && entry->second.channels == channels;
    return found ? entry->second.data : nullptr;
}

void MSampleCache::store(const std::string& source, std::int64_t frames, int channels, bool int16,
                         std::shared_ptr<MSampleData> data)
{
    samples[{source, int16}] = Source{frames, channels, std::move(data)};
}

bool MSampleCache::reserve(std::uint64_t bytes)
{
    // Saturating add: the total sticks at kUnlimited instead of wrapping around.
    needed = bytes > kUnlimited - needed ? kUnlimited : needed + bytes;
    // Once over, the hold is no longer asked, so needed alone keeps counting the rest of the
    // instrument.
    if (!over && hold != nullptr && !hold->reserve(bytes))
        over = true;
    return !over;
}

void MSampleCache::release(std::uint64_t bytes)
{
    needed -= std::min(bytes, needed);
    if (hold != nullptr)
        hold->release(bytes);
}
