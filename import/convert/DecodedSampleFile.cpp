/*
 * Writes decoded samples out as WAV files. whyNotWritable decides beforehand which samples can be
 * written, and writeDecodedSample relies on that. It writes a header sized from the frame count,
 * then fills exactly that many data bytes by pulling pieces of frames from the sample's source,
 * clamping each value to the sample's width.
 */
#include "import/convert/DecodedSampleFile.h"

#include "platform/Utf8File.h"
#include "tools/instrument-writer/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace kovwin::importer {

namespace {

// Frames read and written at a time: large enough for few calls, small
// enough that a sample set of any size passes through little memory.
constexpr std::int64_t kFramesPerPiece = 16384;
// Room left in a WAV file's 32-bit sizes for everything before the data.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - 4096;
constexpr double kMaxSampleRate = 1.0e6;

// Gives 2 for 16 bits and 3 for 24; whyNotWritable admits no other widths.
int bytesPerValue(const DecodedSample& sample)
{
    return sample.bitsPerSample / 8;
}

std::uint64_t dataBytesOf(const DecodedSample& sample)
{
    return static_cast<std::uint64_t>(sample.frames) * static_cast<std::uint64_t>(sample.channels)
        * static_cast<std::uint64_t>(bytesPerValue(sample));
}

// Values outside the width are clamped, e.g. 40000 at 16 bits is written as 32767. Bytes go low
// first, so the 24-bit value 0x123456 gives 56 34 12.
void appendValue(std::vector<unsigned char>& out, std::int32_t value, int bits)
{
    const std::int32_t top = bits == 24 ? (1 << 23) - 1 : 32767;
    const std::int32_t limited = std::clamp(value, -top - 1, top);
    const auto u = static_cast<std::uint32_t>(limited);
    out.push_back(static_cast<unsigned char>(u));
    out.push_back(static_cast<unsigned char>(u >> 8));
    if (bits == 24)
        out.push_back(static_cast<unsigned char>(u >> 16));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

std::string whyNotWritable(const DecodedSample& sample)
{
    if (sample.source == nullptr || sample.frames <= 0)
        return "has no frames";
    if (sample.channels != 1 && sample.channels != 2)
        return "has " + std::to_string(sample.channels) + " channels";
    if (sample.bitsPerSample != 16 && sample.bitsPerSample != 24)
        return "has " + std::to_string(sample.bitsPerSample) + " bits per sample";
    // Written with ! so that a NaN rate is refused too.
    if (!(sample.sampleRate >= 1.0 && sample.sampleRate <= kMaxSampleRate))
        return "has no usable sample rate";
    // Frames are checked on their own first, so the product in dataBytesOf, at most six times this
    // bound, stays far below overflowing 64 bits.
    if (static_cast<std::uint64_t>(sample.frames) > kMaxDataBytes || dataBytesOf(sample) > kMaxDataBytes)
        return "is too long for a WAV file";
    return {};
}

SampleWriteOutcome writeDecodedSample(const std::string& path, const DecodedSample& sample,
    const std::atomic<bool>* abandon, const std::function<void(std::int64_t)>& framesDone)
{
    SampleWriteOutcome outcome;
    // FileCloser closes the file on every early return.
    std::unique_ptr<std::FILE, FileCloser> file(platform::openUtf8File(path, "wb"));
    if (file == nullptr)
        return outcome;

    // A smpl chunk is always written so the root key travels with the file; the loop goes in only
    // when it lies inside the sample.
    std::optional<writer::SampleChunk> chunk = writer::SampleChunk {};
    chunk->unityNote = static_cast<std::uint8_t>(std::clamp(sample.originalKey, 0, 127));
    const bool loopFits = sample.hasLoop && sample.loopStart >= 0 && sample.loopStart < sample.loopEnd
        && sample.loopEnd <= sample.frames;
    if (loopFits) {
        chunk->hasLoop = true;
        chunk->loopStart = static_cast<std::int32_t>(sample.loopStart);
        chunk->loopEnd = static_cast<std::int32_t>(sample.loopEnd);
    }
    // whyNotWritable has already kept this within 32 bits.
    const auto dataBytes = static_cast<std::uint32_t>(dataBytesOf(sample));
    const writer::WavLayout layout { static_cast<std::int32_t>(std::lround(sample.sampleRate)), sample.channels, sample.bitsPerSample };
    const std::vector<std::uint8_t> header = writer::encodeWavHeader(layout, dataBytes, chunk);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
        return outcome;
    std::uint64_t written = header.size();

    // Example: 40000 frames are read as 16384, 16384 and 7232. values is sized once for the
    // largest piece.
    const std::int64_t piece = std::min(kFramesPerPiece, sample.frames);
    std::vector<std::int32_t> values(static_cast<std::size_t>(piece * sample.channels));
    std::vector<unsigned char> bytes;
    bytes.reserve(values.size() * static_cast<std::size_t>(bytesPerValue(sample)));
    for (std::int64_t first = 0; first < sample.frames; first += piece) {
        if (abandon != nullptr && abandon->load()) {
            outcome.abandoned = true;
            return outcome;
        }
        const std::int64_t count = std::min(piece, sample.frames - first);
        if (!sample.source->read(first, count, values.data()))
            return outcome;
        bytes.clear();
        for (std::size_t i = 0; i < static_cast<std::size_t>(count * sample.channels); ++i)
            appendValue(bytes, values[i], sample.bitsPerSample);
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
            return outcome;
        written += bytes.size();
        if (framesDone)
            framesDone(count);
    }
    // RIFF chunks are padded to an even length: mono 24-bit audio with 3 frames has 9 data bytes
    // and gets one zero byte.
    if (dataBytes % 2 != 0) {
        if (std::fputc(0, file.get()) == EOF)
            return outcome;
        ++written;
    }
    // Closing here, not in FileCloser, lets a failed final flush fail the write. bytes counts the
    // header, the data and the padding.
    if (std::fclose(file.release()) != 0)
        return outcome;
    outcome.ok = true;
    outcome.bytes = written;
    return outcome;
}

} // namespace kovwin::importer
