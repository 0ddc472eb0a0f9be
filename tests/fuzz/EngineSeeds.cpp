// Writes small valid inputs for the engine's fuzzers and the saved-state
// fuzzers, made by our own writers, one folder per fuzzer below the given
// folder:
//   kovwin_fuzz_seeds OUT && kovwin_fuzz_wave_file OUT/wave_file ...
#include "SavedStateInstrument.h"
#include "engine/instrument/MInstrument.h"
#include "plugin/CKovState.h"
#include "support/EmbeddedBlockWriter.h"
#include "support/WavWriter.h"
#include "data/engine/DefaultPlayerLayout.h"
#include "tools/instrument-writer/InstrumentWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kovwin::test::Bytes;
namespace writer = kovwin::writer;

// The folder and its parents are created on each call, so the seed writers can run in any order.
void writeSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories(folder);
    kovwin::test::writeBytes((folder / name).string(), bytes);
}

void waveSeeds(const std::filesystem::path& folder)
{
    // Four bit depths times two channel counts give eight files.
    for (const std::uint16_t bits : { 8, 16, 24, 32 })
        for (const std::uint16_t channels : { 1, 2 }) {
            kovwin::test::WavContent wav;
            wav.format.bitsPerSample = bits;
            wav.format.channels = channels;
            // Twelve frames per file; (i × 37) % 100 - 50 spreads the values over -50..49.
            for (int i = 0; i < 12 * channels; ++i)
                wav.samples.push_back((i * 37) % 100 - 50);
            // Only the 16-bit files carry a sample chunk with the loop.
            wav.withSampleChunk = bits == 16;
            // The loop 2..9 lies inside the 12 frames.
            wav.loops = { { 2, 9 } };
            writeSeed(folder, "pcm" + std::to_string(bits) + "x" + std::to_string(channels) + ".wav",
                kovwin::test::wavBytes(wav));
        }
}

// Like the block fuzzer, the first byte is the block offset in the rest of the input.
void embeddedBlockSeeds(const std::filesystem::path& folder)
{
    // The first byte is the block's offset in the container.
    Bytes int16Block = { 0 };
    // The samples include the int16 extremes 32767 and -32768.
    const Bytes shorts = kovwin::test::embeddedInt16Block(44100, 2, { 1, -1, 300, -300, 32767, -32768 });
    int16Block.insert(int16Block.end(), shorts.begin(), shorts.end());
    writeSeed(folder, "int16", int16Block);

    // Offset 3 skips the three filler bytes that precede the float block.
    Bytes floatBlock = { 3, 'x', 'y', 'z' };
    const Bytes floats = kovwin::test::embeddedFloatBlock(48000, 1, { 0.5f, -0.25f, 1.0f });
    floatBlock.insert(floatBlock.end(), floats.begin(), floats.end());
    writeSeed(folder, "float", floatBlock);
}

// Zone z gets the single key 48 + z, used also as its root key, and loop mode z % 3, so three
// zones cover all three values. Its loop is 2..10 over a ramp of 16 + z frames, mono or stereo by
// turns. Each ramp is stored in spec.samples under the zone's path, so the spec is changed too.
writer::GroupSpec rampGroup(const std::string& name, writer::InstrumentSpec& spec, int zones)
{
    writer::GroupSpec group;
    group.name = name;
    for (int z = 0; z < zones; ++z) {
        writer::ZoneSpec zone;
        zone.samplePath = name + "-" + std::to_string(z);
        zone.settings.keyLow = zone.settings.keyHigh = zone.settings.rootKey = 48 + z;
        zone.settings.loopMode = z % 3; // every loop mode
        zone.settings.loopStart = 2;
        zone.settings.loopEnd = 10;
        spec.samples[zone.samplePath] = writer::makeRamp(16 + z, 1 + z % 2);
        group.zones.push_back(zone);
    }
    return group;
}

void instrumentSeeds(const std::filesystem::path& folder)
{
    writer::InstrumentSpec embedded;
    embedded.embedded = true;
    embedded.name = "Seed";
    embedded.author = "KovWin";
    embedded.info = "Two groups of ramps";
    embedded.layout = std::string(kDefaultPlayerLayout, kDefaultPlayerLayoutLength);
    embedded.image = { 1, 2, 3, 4 };
    embedded.list = { "first", "second" };
    embedded.groups = { rampGroup("a", embedded, 2), rampGroup("b", embedded, 1) };
    writeSeed(folder, "embedded16", writer::encodeInstrument(embedded).bytes);

    // This is a copy of the embedded spec with other settings and no layout.
    writer::InstrumentSpec floats = embedded;
    floats.settings = writer::defaultInstrumentSettings({ false, false, 4, 8 });
    floats.layout.clear();
    writeSeed(folder, "embedded-float", writer::encodeInstrument(floats).bytes);

    writer::InstrumentSpec streamed = embedded;
    streamed.settings = writer::defaultInstrumentSettings({ true, true, 4, 8 });
    writeSeed(folder, "embedded-streaming", writer::encodeInstrument(streamed).bytes);

    writer::InstrumentSpec external;
    external.name = "Paths";
    writer::GroupSpec group;
    // This zone names a sample path with a backslash separator that isn't stored in the spec.
    group.zones = { { "samples\\missing.wav", writer::defaultZoneSettings() } };
    external.groups = { group };
    writeSeed(folder, "external", writer::encodeInstrument(external).bytes);
}

// States of the saved-state fuzzer's instrument as the plug-in saves them
// (CKovState::write from the live engine), after a player changed settings
// and groups; and the variants a restore treats apart.
void savedStateSeeds(const std::filesystem::path& folder)
{
    // loadFromFile takes a path, so the instrument goes through a temporary file.
    const std::filesystem::path instrumentFile = std::filesystem::temp_directory_path() / "kovwin-state-seed.tak";
    kovwin::test::writeBytes(instrumentFile.string(), writer::encodeInstrument(savedStateInstrument()).bytes);
    MInstrument engine;
    const bool loaded = engine.loadFromFile(instrumentFile.string());
    // The file is removed before the result is checked, so a failed load removes it too.
    std::filesystem::remove(instrumentFile);
    if (!loaded) {
        std::fprintf(stderr, "cannot load the saved-state instrument\n");
        std::exit(1);
    }
    // These settings are changed after loading, so the saved state differs from the file.
    MInstrumentSettings& s = engine.settings();
    s.volume = -6.0f;
    s.filterType = 1;
    s.filterCutoff = 0.4f;
    s.delayEnabled = s.chorusEnabled = s.reverbEnabled = 1;
    s.voiceMode = 2;
    s.glideTime = 120.0f;
    // This assumes savedStateInstrument has at least three groups.
    engine.groupAt(1)->settings.tune = 3.0f;
    engine.groupAt(2)->settings.volume = -12.0f;
    engine.activateGroup(engine.groupAt(2));
    engine.selectGroup(2);

    // Each group's settings are copied in group order.
    std::vector<MGroupSettings> groups;
    for (int g = 0; g < engine.groupCount(); ++g)
        groups.push_back(engine.groupAt(g)->settings);
    const juce::String path = "/home/user/Instruments/State.tak";
    auto seed = [&](const std::string& name, const juce::String& statePath, const std::vector<MGroupSettings>& records,
                    int current, std::size_t keep = ~std::size_t{0}) {
        juce::MemoryBlock state;
        CKovState::write(state, statePath, s, records, current);
        const auto* bytes = static_cast<const std::uint8_t*>(state.getData());
        writeSeed(folder, name, Bytes(bytes, bytes + std::min(keep, state.getSize())));
    };
    // The variants cover current group 2, no current group, two records instead of the full set, a
    // state cut after the settings, and an empty path with no records.
    seed("groups", path, groups, 2);
    seed("no-current-group", path, groups, -1);
    seed("other-group-count", path, { groups[0], groups[1] }, 0);
    // The cut keeps the path's UTF-8 bytes, one byte more, and kGroupsOffset bytes.
    seed("settings-only", path, groups, 1, static_cast<std::size_t>(path.getNumBytesAsUTF8() + 1 + CKovState::kGroupsOffset));
    seed("no-instrument", {}, {}, -1);
}

// The VST3 wrapper's private section of a saved state, laid out as JUCE's
// tree writer lays it out (juce::ValueTree::writeToStream: the type, the
// property count, each name and value, the child count).
void privateStateSeeds(const std::filesystem::path& folder)
{
    auto seed = [&](const std::string& name, const juce::NamedValueSet& properties) {
        juce::MemoryOutputStream out;
        out.writeString("JUCEPrivateData");
        // The property count is written first, and each name and value follows.
        out.writeCompressedInt(properties.size());
        for (const auto& property : properties) {
            out.writeString(property.name.toString());
            property.value.writeToStream(out);
        }
        // A zero child count ends the tree.
        out.writeCompressedInt(0);
        const auto* bytes = static_cast<const std::uint8_t*>(out.getData());
        writeSeed(folder, name, Bytes(bytes, bytes + out.getDataSize()));
    };
    // Bypass is written as true, false, an int, and after other properties.
    seed("on", { { "Bypass", true } });
    seed("off", { { "Bypass", false } });
    seed("int", { { "Bypass", 1 } });
    seed("after-others", { { "Name", "x" }, { "Gain", 0.5 }, { "Bypass", true } });
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is required; otherwise the usage line is printed
    // and 2 is returned.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // Each subfolder is named for the fuzzer whose seeds it holds.
    waveSeeds(out / "wave_file");
    embeddedBlockSeeds(out / "embedded_block");
    instrumentSeeds(out / "instrument_file");
    savedStateSeeds(out / "saved_state");
    privateStateSeeds(out / "private_state");
    return 0;
}
