/*
 * Opens a sample file for import and takes what its header says. openSampleFile first checks that
 * the file opens at all, then tries the engine's own WAV reader so the file can stay where it is.
 * Only if that fails does openDecoded try each decoder in turn and describe the sample as a
 * DecodedFrameSource that reads frames later. Either way the result carries the frame count and a
 * root key (60 when the file names none), or a one-line reason when the file is refused.
 */
#include "import/audio/SampleFile.h"

#include "engine/files/MWaveFile.h"
#include "import/audio/DecodedFrameSource.h"
#include "platform/Utf8File.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace kovwin::importer {
namespace {

// Longer samples than this are refused: a forged header could otherwise have
// the import write gigabytes from a small compressed file.
constexpr std::int64_t kMaxFrames = std::int64_t(1) << 31;
constexpr double kMaxSampleRate = 768000.0;

// Order matters: the first decoder that opens the file decides, and its checks refuse the file
// without trying the formats after it.
constexpr DecodedFormat kFormatsTried[] = { DecodedFormat::wav, DecodedFormat::aiff, DecodedFormat::flac,
    DecodedFormat::oggVorbis };

// Only for these formats can the header's claimed length be checked against the file's size.
bool isUncompressed(DecodedFormat format)
{
    return format == DecodedFormat::wav || format == DecodedFormat::aiff;
}

// Returns "" when there is no dot after the last slash or backslash, so "dir.v2/take" has no
// extension while "Kick.FLAC" gives "flac".
std::string lowerExtension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Gives -1 when the file cannot be opened; openSampleFile takes that as the file being unreadable.
std::int64_t fileSizeOf(const std::string& path)
{
    std::FILE* file = platform::openUtf8File(path, "rb");
    if (file == nullptr)
        return -1;
    const std::int64_t size = platform::fileSize(file);
    std::fclose(file);
    return size;
}

// True only when MWaveFile opens the file, which then stays in place undecoded. A unity note is
// clamped into 0 to 127, and when there is none the key stays 60.
bool openInPlace(const std::string& path, OpenedSample& sample)
{
    MWaveFile wave;
    if (!wave.open(path, nullptr, 0))
        return false;
    sample.wavPath = path;
    sample.frames = wave.frames();
    sample.hasRootKey = wave.hasUnityNote();
    sample.rootKey = wave.hasUnityNote() ? std::clamp<int>(wave.unityNote(), 0, 127) : 60;
    wave.close();
    return true;
}

std::int64_t metadataInteger(const juce::StringPairArray& values, const juce::String& key, std::int64_t fallback)
{
    return values.containsKey(key) ? values[key].getLargeIntValue() : fallback;
}

// The sample's own loop as JUCE's readers give it: a WAV "smpl" chunk's
// first loop (its end is the loop's last frame), or an AIFF sustain loop
// between two markers (its end marker stands after the loop's last frame).
void readLoop(const juce::StringPairArray& values, DecodedFormat format, DecodedSample& decoded)
{
    std::int64_t start = -1, end = -1;
    if (format == DecodedFormat::wav && metadataInteger(values, "NumSampleLoops", 0) > 0) {
        start = metadataInteger(values, "Loop0Start", -1);
        // Adding one makes the smpl loop's inclusive end exclusive: Loop0Start 100 and Loop0End
        // 199 give the loop 100 to 200. A missing end falls back to -2 and so to -1, which the
        // check below refuses.
        end = metadataInteger(values, "Loop0End", -2) + 1;
    } else if (format == DecodedFormat::aiff && metadataInteger(values, "Loop0Type", 0) != 0) {
        const auto startId = metadataInteger(values, "Loop0StartIdentifier", -1);
        const auto endId = metadataInteger(values, "Loop0EndIdentifier", -1);
        // The cue count is capped at 1024 so a forged count cannot make this loop run long.
        // Markers are matched by identifier, and a cue lacking one reads as -2, which matches
        // neither default of -1.
        const auto cues = std::min<std::int64_t>(metadataInteger(values, "NumCuePoints", 0), 1024);
        for (std::int64_t i = 0; i < cues; ++i) {
            const juce::String prefix = "Cue" + juce::String(i);
            const auto id = metadataInteger(values, prefix + "Identifier", -2);
            if (id == startId)
                start = metadataInteger(values, prefix + "Offset", -1);
            if (id == endId)
                end = metadataInteger(values, prefix + "Offset", -1);
        }
    }
    // The loop is kept only when it is non-empty and lies inside the sample; otherwise no loop is
    // set here.
    if (start >= 0 && end > start && end <= decoded.frames) {
        decoded.hasLoop = true;
        decoded.loopStart = start;
        decoded.loopEnd = end;
    }
}

bool openDecoded(const std::string& path, OpenedSample& sample)
{
    for (const DecodedFormat format : kFormatsTried) {
        auto reader = openDecoder(path, format);
        if (reader == nullptr)
            continue;
        const int channels = static_cast<int>(reader->numChannels);
        const std::int64_t frames = reader->lengthInSamples;
        if (channels < 1 || channels > 2) {
            sample.reason = "has " + std::to_string(channels) + " channels (one or two can be played)";
            return false;
        }
        if (!(reader->sampleRate > 0.0 && reader->sampleRate <= kMaxSampleRate)) {
            sample.reason = "has an unusable sample rate";
            return false;
        }
        if (frames <= 0 || frames > kMaxFrames) {
            sample.reason = frames <= 0 ? "holds no audio" : "is longer than a sample can be";
            return false;
        }
        // Widths up to 16 bits are written as 16, and any wider one, 32 bits included, as 24.
        const int bits = reader->bitsPerSample <= 16 ? 16 : 24;
        if (isUncompressed(format)) {
            // Example: 1000 stereo 16-bit frames need 4000 bytes, more than a 3000-byte file
            // holds, so that header is refused. The max with 1 keeps widths under 8 bits from
            // counting as 0, and a size of -1 refuses every file.
            const std::int64_t bytes = frames * channels * std::max<int>(1, static_cast<int>(reader->bitsPerSample) / 8);
            if (bytes > fileSizeOf(path)) {
                sample.reason = "says it holds more audio than the file has";
                return false;
            }
        }
        DecodedSample& decoded = sample.decoded;
        decoded.sampleRate = reader->sampleRate;
        decoded.channels = channels;
        decoded.bitsPerSample = bits;
        decoded.frames = frames;
        decoded.source = std::make_shared<DecodedFrameSource>(path, format, channels, bits, frames);
        readLoop(reader->metadataValues, format, decoded);
        const auto unity = metadataInteger(reader->metadataValues, "MidiUnityNote", -1);
        sample.hasRootKey = unity >= 0 && unity <= 127;
        decoded.originalKey = sample.hasRootKey ? static_cast<int>(unity) : 60;
        sample.rootKey = decoded.originalKey;
        sample.frames = frames;
        return true;
    }
    // Reached when no decoder opened the file. The extension only chooses the message, telling a
    // build without a FLAC or Ogg Vorbis decoder apart from an unreadable file.
    const std::string extension = lowerExtension(path);
    if ((extension == "flac" && makeAudioFormat(DecodedFormat::flac) == nullptr)
        || ((extension == "ogg" || extension == "oga") && makeAudioFormat(DecodedFormat::oggVorbis) == nullptr))
        sample.reason = "is FLAC or Ogg Vorbis, which this build cannot decode";
    else
        sample.reason = "is not a WAV, AIFF, FLAC or Ogg Vorbis file that can be read";
    return false;
}

} // namespace

OpenedSample openSampleFile(const std::string& path)
{
    OpenedSample sample;
    if (fileSizeOf(path) < 0) {
        sample.reason = "cannot be opened";
        return sample;
    }
    // Short-circuit: openDecoded runs only when the file cannot stay in place.
    sample.ok = openInPlace(path, sample) || openDecoded(path, sample);
    return sample;
}

} // namespace kovwin::importer
