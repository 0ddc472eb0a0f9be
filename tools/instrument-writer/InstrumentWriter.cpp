/*
 * Serialises an InstrumentSpec into the instrument file layout: magic tag, version, embedded flag,
 * name and author, the raw settings record, info, a length-prefixed image, layout, a counted
 * string list, then each group's name, settings and counted zones. In embedded files each distinct
 * sample path gets exactly one sample block, written right after the first zone that names it.
 * encodeInstrument records the offset of each counted field as it goes, and writeInstrument writes
 * the resulting bytes.
 */
#include "tools/instrument-writer/InstrumentWriter.h"

#include "engine/dsp/SampleScales.h"
#include "tools/instrument-writer/ByteWriter.h"
#include "tools/instrument-writer/WavFile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kovwin::writer {

namespace {

// Sized 5 for the literal's terminator; tag writes only the first 4 bytes.
constexpr char kMagic[5] = "TAK ";

// Block header: format, sample rate, channels, a reserved zero and a 64-bit frame count, then the
// interleaved values.
void writeBlock(ByteWriter& out, const SampleData& sample, std::int32_t format)
{
    out.i32(format);
    out.i32(sample.sampleRate);
    out.i32(sample.channels);
    out.i32(0); // reserved
    out.i64(sample.frames());
    // For example, 44100 mono frames give 44100 values, which take 88200 bytes at format 2.
    const std::size_t values = static_cast<std::size_t>(sample.frames() * sample.channels);
    if (format != 2 && format != 4) {
        // A format no reader knows: as many zero bytes as its header states.
        out.bytes.resize(out.bytes.size() + values * static_cast<std::size_t>(std::max(format, 0)));
        return;
    }
    for (std::size_t i = 0; i < values; ++i) {
        const float value = sample.values[i];
        if (format == 2) {
            // The second clamp keeps the rounded result inside int16 range whatever
            // kInt16FullScale is.
            const long q = std::lround(std::clamp(value, -1.0f, 1.0f) * kInt16FullScale);
            out.i16(static_cast<std::int16_t>(std::clamp(q, -32768L, 32767L)));
        } else {
            out.f32(value);
        }
    }
}

} // namespace

std::int32_t blockFormat(const InstrumentSpec& spec)
{
    if (spec.blockFormatOverride != 0)
        return spec.blockFormatOverride;
    // With no override, a nonzero stored sixteen-bit flag gives 2 bytes per value, otherwise 4.
    return spec.settings.storedSixteenBitSamples != 0 ? 2 : 4;
}

EncodedInstrument encodeInstrument(const InstrumentSpec& spec)
{
    EncodedInstrument encoded;
    ByteWriter out;
    out.tag(kMagic);
    out.i32(spec.version);
    out.u8(spec.embedded ? 1 : 0);
    out.cString(spec.name);
    out.cString(spec.author);
    encoded.settingsOffset = out.size();
    // Copies the settings struct's bytes as they are laid out in memory.
    out.raw(&spec.settings, sizeof spec.settings);
    out.cString(spec.info);
    encoded.imageLengthOffset = out.size();
    out.i32(static_cast<std::int32_t>(spec.image.size()));
    out.raw(spec.image.data(), spec.image.size());
    out.cString(spec.layout);
    encoded.listCountOffset = out.size();
    out.i32(static_cast<std::int32_t>(spec.list.size()));
    for (const auto& entry : spec.list)
        out.cString(entry);
    encoded.groupCountOffset = out.size();
    out.i32(static_cast<std::int32_t>(spec.groups.size()));

    // Computed once, so every block in the file shares one format.
    const std::int32_t format = blockFormat(spec);
    std::set<std::string> written;
    for (const auto& group : spec.groups) {
        out.cString(group.name);
        out.raw(&group.settings, sizeof group.settings);
        encoded.zoneCountOffsets.push_back(out.size());
        out.i32(static_cast<std::int32_t>(group.zones.size()));
        for (const auto& zone : group.zones) {
            encoded.zoneRecordOffsets.push_back(out.size());
            out.cString(zone.samplePath);
            // insert(...).second is true only the first time a path appears across all groups; a
            // file that is not embedded never gets blocks.
            if (spec.embedded && written.insert(zone.samplePath).second) {
                encoded.blockOffsets.push_back(out.size());
                const auto found = spec.samples.find(zone.samplePath);
                // A path with no entry in samples still gets a block, built from a default
                // SampleData.
                writeBlock(out, found != spec.samples.end() ? found->second : SampleData {}, format);
            }
            out.raw(&zone.settings, sizeof zone.settings);
        }
    }
    encoded.bytes = std::move(out.bytes);
    return encoded;
}

bool writeInstrument(const std::string& path, const InstrumentSpec& spec)
{
    // Returns writeFile's result.
    return writeFile(path, encodeInstrument(spec).bytes);
}

} // namespace kovwin::writer
