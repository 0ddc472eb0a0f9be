#pragma once

#include "import/model/ImportedInstrument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kovwin::importer {

// The file formats the import decodes, in the order a file is tried.
enum class DecodedFormat { wav, aiff, flac, oggVorbis };

// Opens path with JUCE's reader of one format; nullptr when the file is not
// of that format or cannot be opened (or the format is not in this build).
std::unique_ptr<juce::AudioFormatReader> openDecoder(const std::string& path, DecodedFormat format);

// JUCE's handler of the format; nullptr when the format is not in this build
// (the Windows build has no FLAC or Ogg Vorbis codec).
std::unique_ptr<juce::AudioFormat> makeAudioFormat(DecodedFormat format);

// Reads a decoded sample's frames on demand, converted to integers of the
// kept width. The file is opened at the first read and closed again once its
// last frame has been read, so an import of many samples does not hold every
// file open. Reads are serialised: any thread but the audio thread.
class DecodedFrameSource final : public FrameSource {
public:
    DecodedFrameSource(std::string path, DecodedFormat format, int channels, int bitsPerSample, std::int64_t frames);
    bool read(std::int64_t first, std::int64_t count, std::int32_t* out) const override;

private:
    bool ensureOpen() const;

    const std::string path;
    const DecodedFormat format;
    const int channels;
    const int bitsPerSample;
    const std::int64_t frames;
    mutable std::mutex mutex;
    mutable std::unique_ptr<juce::AudioFormatReader> reader;
};

} // namespace kovwin::importer
