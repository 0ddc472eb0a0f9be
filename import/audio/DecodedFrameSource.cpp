/*
 * Decodes an audio file on demand into interleaved integers of the kept width. openDecoder pairs a
 * JUCE handler from makeAudioFormat with a stdio stream, and DecodedFrameSource::read opens it
 * lazily through ensureOpen while holding the mutex. It then pulls frames in pieces of at most
 * kFramesPerPiece into per-channel scratch, converts each value and interleaves it into out. The
 * reader is dropped after a failed read or once the last frame is read, so the next read reopens
 * the file.
 */
#include "import/audio/DecodedFrameSource.h"

#include "import/audio/StdioInputStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kovwin::importer {
namespace {

// Frames converted per call into JUCE's reader: bounds the scratch memory of
// a read whatever count the caller asks for.
constexpr std::int64_t kFramesPerPiece = 4096;

// Scales to a signed integer of the given width: NaN gives 0, the input is clamped to [-1, 1] and
// the result to [-2^(bits-1), 2^(bits-1)-1]; at 16 bits, 1.0 scales to 32768 and is clamped to
// 32767.
std::int32_t floatToInteger(float value, int bits)
{
    const double scale = std::ldexp(1.0, bits - 1);
    if (!(value == value))
        return 0;
    const double scaled = std::round(std::clamp(static_cast<double>(value), -1.0, 1.0) * scale);
    return static_cast<std::int32_t>(std::clamp(scaled, -scale, scale - 1.0));
}

} // namespace

std::unique_ptr<juce::AudioFormat> makeAudioFormat(DecodedFormat format)
{
    switch (format) {
    case DecodedFormat::wav:
        return std::make_unique<juce::WavAudioFormat>();
    case DecodedFormat::aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    case DecodedFormat::flac:
#if JUCE_USE_FLAC
        return std::make_unique<juce::FlacAudioFormat>();
#else
        return nullptr;
#endif
    case DecodedFormat::oggVorbis:
#if JUCE_USE_OGGVORBIS
        return std::make_unique<juce::OggVorbisAudioFormat>();
#else
        return nullptr;
#endif
    }
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> openDecoder(const std::string& path, DecodedFormat format)
{
    auto audioFormat = makeAudioFormat(format);
    if (audioFormat == nullptr)
        return nullptr;
    auto stream = StdioInputStream::open(path);
    if (stream == nullptr)
        return nullptr;
    // On success the reader owns the stream; on failure it is still ours.
    std::unique_ptr<juce::AudioFormatReader> reader(audioFormat->createReaderFor(stream.get(), false));
    if (reader != nullptr)
        stream.release();
    return reader;
}

DecodedFrameSource::DecodedFrameSource(std::string filePath, DecodedFormat fileFormat, int channelCount, int bits,
    std::int64_t frameCount)
    : path(std::move(filePath)), format(fileFormat), channels(channelCount), bitsPerSample(bits), frames(frameCount)
{
}

bool DecodedFrameSource::ensureOpen() const
{
    if (reader != nullptr)
        return true;
    reader = openDecoder(path, format);
    // A file that no longer matches the header read at import time is refused
    // rather than read past what the import planned for.
    if (reader == nullptr || static_cast<int>(reader->numChannels) != channels || reader->lengthInSamples != frames) {
        reader.reset();
        return false;
    }
    return true;
}

bool DecodedFrameSource::read(std::int64_t first, std::int64_t count, std::int32_t* out) const
{
    // Comparing count with frames - first rather than first + count with frames cannot overflow.
    if (first < 0 || count < 0 || first > frames || count > frames - first)
        return false;
    if (count == 0)
        return true;
    std::lock_guard<std::mutex> lock(mutex);
    if (!ensureOpen())
        return false;
    std::vector<int> left(static_cast<std::size_t>(std::min(count, kFramesPerPiece)));
    // A mono source leaves right empty; only the first channels entries of destinations are handed
    // to the reader.
    std::vector<int> right(channels == 2 ? left.size() : 0);
    int* destinations[2] = { left.data(), right.data() };
    // For floating-point data JUCE's reader writes float bit patterns into the int buffers, so
    // they are reinterpreted with memcpy below.
    const bool floating = reader->usesFloatingPointData;
    for (std::int64_t done = 0; done < count;) {
        const int piece = static_cast<int>(std::min(kFramesPerPiece, count - done));
        if (!reader->read(destinations, channels, first + done, piece, false)) {
            // Dropping the reader makes the next read reopen the file and check it again.
            reader.reset();
            return false;
        }
        for (int i = 0; i < piece; ++i) {
            for (int c = 0; c < channels; ++c) {
                const int value = destinations[c][i];
                std::int32_t sample;
                if (floating) {
                    float asFloat;
                    std::memcpy(&asFloat, &value, sizeof asFloat);
                    sample = floatToInteger(asFloat, bitsPerSample);
                } else {
                    // JUCE gives integer samples left-justified in 32 bits.
                    sample = value >> (32 - bitsPerSample);
                }
                // out must hold count * channels values, frame by frame.
                out[(done + i) * channels + c] = sample;
            }
        }
        done += piece;
    }
    if (first + count == frames)
        reader.reset();
    return true;
}

} // namespace kovwin::importer
