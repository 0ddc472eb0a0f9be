/*
 * Test fixtures for the converter tests: a frame source whose every sample can be recomputed from
 * its position, builders for decoded samples and tagged regions that use it, and helpers that load
 * a written instrument and read folders and files back. The tests hand a shared PatternFrames to
 * the converter through patternSample, then compare what was written against value() and
 * largestRead().
 */
#include "ConvertFixtures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kovwin::test {

PatternFrames::PatternFrames(int channels, int bits, bool failing)
    : channelCount(channels)
    , bitsPerSample(bits)
    , fails(failing)
{
}

std::int32_t PatternFrames::value(std::int64_t frame, int channel) const
{
    // The result lies in -15000 .. 14999; frame 0 on channel 1 gives 5000 - 15000 = -10000.
    const std::int32_t v = static_cast<std::int32_t>((frame * 37 + channel * 5000) % 30000) - 15000;
    // For 24 bits the value is scaled by 256 and the low byte varies with the frame, so frame 0 on
    // channel 1 gives -2560000.
    return bitsPerSample == 24 ? v * 256 + static_cast<std::int32_t>(frame % 200) : v;
}

bool PatternFrames::read(std::int64_t first, std::int64_t count, std::int32_t* out) const
{
    // A failing source returns before it records a size or writes any frame.
    if (fails)
        return false;
    std::int64_t seen = largest.load();
    // Raises the recorded largest count without a lock; a failed exchange reloads seen, so the
    // loop stops once seen is at least count.
    while (count > seen && !largest.compare_exchange_weak(seen, count)) {
    }
    // Output is interleaved: frame f of channel c lands at f * channelCount + c.
    for (std::int64_t f = 0; f < count; ++f)
        for (int c = 0; c < channelCount; ++c)
            out[f * channelCount + c] = value(first + f, c);
    return true;
}

importer::DecodedSample patternSample(const std::string& name, std::int64_t frames, int channels, int bits,
    std::int64_t loopStart, std::int64_t loopEnd, bool failing)
{
    importer::DecodedSample s;
    s.name = name;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.frames = frames;
    s.source = std::make_shared<PatternFrames>(channels, bits, failing);
    // Only a positive loopEnd sets a loop; loopStart is stored even when there is none.
    s.hasLoop = loopEnd > 0;
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    return s;
}

importer::Region taggedRegion(int tag, int sample)
{
    importer::Region r;
    r.sample.decoded = sample;
    // The tag goes into the tune, so a zone read back through fineTune names the region it came
    // from.
    r.tuneCents = tag;
    return r;
}

std::unique_ptr<MInstrument> loadInstrument(const std::string& path)
{
    auto engine = std::make_unique<MInstrument>();
    if (!engine->loadFromFile(path))
        return nullptr;
    return engine;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload makes a missing folder give an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder), error))
        names.push_back(entry.path().filename().u8string());
    // Sorted, so the tests can compare the result with a literal vector whatever order the
    // directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace kovwin::test
