/*
 * Writes the audio and text files that the SFZ import tests read. writeSampleFixture picks a JUCE
 * format for the fixture and builds that format's root-key and loop metadata with loopMetadata. It
 * then hands the interleaved integer samples to a JUCE writer, either as floats scaled by the
 * sample width or as left-justified 32-bit integers. rampSamples makes predictable interleaved
 * values for fixtures. writeSmallWav and writeText use the support writer's writeBytes instead of
 * JUCE.
 */
#include "SampleFixtures.h"

#include "import/audio/DecodedFrameSource.h"
#include "support/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <stdexcept>

namespace kovwin::test {
namespace {

// wav and floatWav share the WAV format and differ only in the bit depth passed to the writer. A
// value outside the enum falls through to null, which writeSampleFixture turns into false.
std::unique_ptr<juce::AudioFormat> juceFormat(FixtureFormat format)
{
    using kovwin::importer::DecodedFormat;
    switch (format) {
    case FixtureFormat::wav:
    case FixtureFormat::floatWav: return kovwin::importer::makeAudioFormat(DecodedFormat::wav);
    case FixtureFormat::aiff: return kovwin::importer::makeAudioFormat(DecodedFormat::aiff);
    case FixtureFormat::flac: return kovwin::importer::makeAudioFormat(DecodedFormat::flac);
    case FixtureFormat::oggVorbis: return kovwin::importer::makeAudioFormat(DecodedFormat::oggVorbis);
    }
    return nullptr;
}

juce::StringPairArray loopMetadata(const SampleFixture& fixture)
{
    juce::StringPairArray values;
    if (fixture.rootKey >= 0)
        values.set("MidiUnityNote", juce::String(fixture.rootKey));
    // Without a loop, only the unity note is written, and only when one is given. With a loop, a
    // unity note of 60 is added when the fixture has none.
    if (fixture.loopStart < 0)
        return values;
    // AIFF marks the loop with two cue points, ids 1 and 2, at loopStart and loopEnd. Loop type 1
    // is forward looping there.
    if (fixture.format == FixtureFormat::aiff) {
        if (fixture.rootKey < 0)
            values.set("MidiUnityNote", "60");
        values.set("Loop0Type", "1");
        values.set("Loop0StartIdentifier", "1");
        values.set("Loop0EndIdentifier", "2");
        values.set("NumCuePoints", "2");
        values.set("Cue0Identifier", "1");
        values.set("Cue0Offset", juce::String(fixture.loopStart));
        values.set("Cue1Identifier", "2");
        values.set("Cue1Offset", juce::String(fixture.loopEnd));
    } else {
        if (fixture.rootKey < 0)
            values.set("MidiUnityNote", "60");
        // A WAV sample loop's end is the last frame inside the loop, so the fixture's exclusive
        // end drops by one: loopStart 0 and loopEnd 100 write Loop0End 99.
        values.set("NumSampleLoops", "1");
        values.set("Loop0Start", juce::String(fixture.loopStart));
        values.set("Loop0End", juce::String(fixture.loopEnd - 1));
        values.set("Loop0Type", "0");
    }
    return values;
}

} // namespace

std::vector<std::int32_t> rampSamples(std::int64_t frames, int channels, int bitsPerSample)
{
    // full is 2^(bits-1), so each value lies in [-full, full). Frames step by 997, and channel c
    // starts c*full/2 further on. For 16 bits, frame 1 of channel 0 is 997-32768 = -31771, and
    // frame 0 of channel 1 is 16384-32768 = -16384.
    const std::int64_t full = std::int64_t(1) << (bitsPerSample - 1);
    std::vector<std::int32_t> samples;
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int32_t>(((f * 997 + c * full / 2) % (2 * full)) - full));
    }
    return samples;
}

bool writeSampleFixture(const std::string& path, const SampleFixture& fixture)
{
    auto format = juceFormat(fixture.format);
    if (format == nullptr)
        return false;
    // Integer division, so samples past the last whole frame are not written.
    const int frames = static_cast<int>(fixture.samples.size()) / fixture.channels;
    juce::File file(path);
    // JUCE's FileOutputStream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        throw std::runtime_error("cannot write " + path);
    const bool floating = fixture.format == FixtureFormat::floatWav || fixture.format == FixtureFormat::oggVorbis;
    const int writtenBits = fixture.format == FixtureFormat::floatWav ? 32 : fixture.bitsPerSample;
    // The last of the format's quality options is used, or index 0 when it offers none (size 0
    // gives -1, raised to 0).
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(stream.get(), fixture.sampleRate,
        static_cast<unsigned int>(fixture.channels), writtenBits, loopMetadata(fixture),
        std::max(0, format->getQualityOptions().size() - 1)));
    if (writer == nullptr)
        throw std::runtime_error("no writer for " + path);
    // The writer owns the stream once it exists. Releasing only after the null check lets the
    // unique_ptr still delete the stream when no writer was made.
    stream.release();
    // Floating formats get values divided by 2^(bits-1): with 16 bits, -32768 becomes -1.0 and
    // 16384 becomes 0.5. floatWav scales by the fixture's bitsPerSample even though it writes 32
    // bits.
    const double scale = std::ldexp(1.0, fixture.bitsPerSample - 1);
    if (floating) {
        juce::AudioBuffer<float> buffer(fixture.channels, frames);
        for (int f = 0; f < frames; ++f) {
            for (int c = 0; c < fixture.channels; ++c)
                buffer.setSample(c, f, static_cast<float>(fixture.samples[f * fixture.channels + c] / scale));
        }
        return writer->writeFromAudioSampleBuffer(buffer, 0, frames);
    }
    // Integer writers take separate channels with each sample left-justified in 32 bits, so a
    // 16-bit 1 becomes 65536. The shift goes through uint32 so that negative values shift with
    // defined results.
    std::vector<std::vector<int>> channels(fixture.channels, std::vector<int>(frames));
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < fixture.channels; ++c)
            channels[c][f] = static_cast<int>(static_cast<std::uint32_t>(fixture.samples[f * fixture.channels + c])
                << (32 - fixture.bitsPerSample));
    }
    std::vector<const int*> pointers;
    for (const auto& channel : channels)
        pointers.push_back(channel.data());
    // JUCE's write takes a null-terminated array of channel pointers.
    pointers.push_back(nullptr);
    return writer->write(pointers.data(), frames);
}

void writeSmallWav(const std::string& path, std::int64_t frames, int rootKey)
{
    WavContent wav;
    wav.samples = rampSamples(frames, 1, 16);
    wav.withSampleChunk = rootKey >= 0;
    // The sample chunk, and with it the root key, is written only when rootKey >= 0. Otherwise
    // withSampleChunk is false and unityNote falls back to 60.
    wav.unityNote = static_cast<std::uint8_t>(rootKey >= 0 ? rootKey : 60);
    writeBytes(path, wavBytes(wav));
}

void writeText(const std::string& path, const std::string& text)
{
    // The string's bytes are written as they are, with no terminator added.
    writeBytes(path, Bytes(text.begin(), text.end()));
}

} // namespace kovwin::test
